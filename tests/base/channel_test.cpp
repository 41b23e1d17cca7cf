#include "base/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace mf::base {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderThenDisconnectsWhenLastSenderGoes) {
    auto [tx, rx] = unbounded<int>();
    {
        Sender<int> copy = tx;
        ASSERT_TRUE(copy.send(1));
        ASSERT_TRUE(tx.send(2));
    }
    ASSERT_TRUE(tx.send(3));
    EXPECT_EQ(rx.len(), 3u);
    tx = Sender<int>();  // the last sender goes: queued values stay receivable
    EXPECT_TRUE(rx.is_disconnected());
    EXPECT_EQ(rx.recv(), 1);
    EXPECT_EQ(rx.try_recv(), 2);
    EXPECT_EQ(rx.recv_timeout(1s), 3);
    EXPECT_TRUE(rx.is_empty());
    EXPECT_EQ(rx.recv(), std::nullopt);
    EXPECT_EQ(rx.try_recv().error(), RecvError::Disconnected);
    EXPECT_EQ(rx.recv_timeout(1s).error(), RecvError::Disconnected);
}

TEST(Channel, SendFailsAndHandsValueBackOnceEveryReceiverIsGone) {
    auto [tx, rx] = unbounded<std::unique_ptr<int>>();
    auto rx2 = rx;
    rx = Receiver<std::unique_ptr<int>>();
    ASSERT_TRUE(tx.send(std::make_unique<int>(1)));  // a copy still receives
    EXPECT_FALSE(tx.is_disconnected());
    rx2 = Receiver<std::unique_ptr<int>>();
    EXPECT_TRUE(tx.is_disconnected());

    auto sent = tx.send(std::make_unique<int>(7));
    ASSERT_FALSE(sent);
    EXPECT_TRUE(sent.error().is_disconnected());
    ASSERT_TRUE(sent.error().value);
    EXPECT_EQ(*sent.error().value, 7);
    auto tried = tx.try_send(std::make_unique<int>(8));
    ASSERT_FALSE(tried);
    EXPECT_EQ(tried.error().kind, SendErrorKind::Disconnected);
}

TEST(Channel, LastReceiverDropsUnreceivedValues) {
    auto token = std::make_shared<int>(0);
    auto [tx, rx] = unbounded<std::shared_ptr<int>>();
    ASSERT_TRUE(tx.send(token));
    ASSERT_TRUE(tx.send(token));
    EXPECT_EQ(token.use_count(), 3);
    rx = Receiver<std::shared_ptr<int>>();
    EXPECT_EQ(token.use_count(), 1);
}

TEST(Channel, EmptyAndTimeoutAreNotDisconnection) {
    auto [tx, rx] = unbounded<int>();
    EXPECT_EQ(rx.try_recv().error(), RecvError::Empty);
    EXPECT_EQ(rx.recv_timeout(5ms).error(), RecvError::Timeout);
    EXPECT_EQ(rx.recv_timeout(0ns).error(), RecvError::Timeout);
    ASSERT_TRUE(tx.send(4));
    EXPECT_EQ(rx.recv_timeout(0ns), 4);
}

TEST(Channel, HugeTimeoutWaitsWithoutOverflow) {
    auto [tx, rx] = unbounded<int>();
    std::thread producer([tx = std::move(tx)] mutable { ASSERT_TRUE(tx.send(9)); });
    EXPECT_EQ(rx.recv_timeout(std::chrono::hours::max()), 9);
    producer.join();
    EXPECT_EQ(rx.recv_timeout(std::chrono::nanoseconds::max()).error(), RecvError::Disconnected);
}

TEST(Channel, DetachedEndsReportDisconnection) {
    Sender<int> tx;
    Receiver<int> rx;
    EXPECT_TRUE(tx.send(1).error().is_disconnected());
    EXPECT_EQ(rx.recv(), std::nullopt);
    EXPECT_EQ(rx.try_recv().error(), RecvError::Disconnected);
    EXPECT_EQ(rx.recv_timeout(1ms).error(), RecvError::Disconnected);
}

TEST(Channel, BoundedTrySendReportsFullAndSendWaitsForRoom) {
    auto [tx, rx] = bounded<int>(2);
    ASSERT_TRUE(tx.try_send(1));
    ASSERT_TRUE(tx.try_send(2));
    auto full = tx.try_send(3);
    ASSERT_FALSE(full);
    EXPECT_TRUE(full.error().is_full());
    EXPECT_EQ(full.error().value, 3);

    std::atomic<bool> sent{false};
    std::thread producer([&, tx = tx] mutable {
        EXPECT_TRUE(tx.send(3));
        sent = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(sent.load());  // still waiting for room (holds whatever the machine speed)
    EXPECT_EQ(rx.recv(), 1);
    producer.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(rx.recv(), 2);
    EXPECT_EQ(rx.recv(), 3);
}

TEST(Channel, BlockedSendWakesWithDisconnectionWhenReceiversGo) {
    auto [tx, rx] = bounded<int>(1);
    ASSERT_TRUE(tx.send(1));
    std::thread producer([tx = tx] mutable {
        auto r = tx.send(2);
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().is_disconnected());
        EXPECT_EQ(r.error().value, 2);
    });
    std::this_thread::sleep_for(10ms);
    rx = Receiver<int>();
    producer.join();
}

TEST(Channel, BlockedRecvWakesWhenLastSenderGoesFromAnotherThread) {
    auto [tx, rx] = unbounded<int>();
    std::thread consumer([rx = rx] mutable {
        EXPECT_EQ(rx.recv(), 5);
        EXPECT_EQ(rx.recv(), std::nullopt);
    });
    std::thread producer([tx = std::move(tx)] mutable { ASSERT_TRUE(tx.send(5)); });
    producer.join();
    consumer.join();
}

TEST(Channel, ManyProducersAndConsumersLoseNothing) {
    constexpr int kProducers = 4, kConsumers = 3, kEach = 2000;
    auto [tx, rx] = bounded<int>(16);
    std::vector<std::thread> threads;
    std::vector<long long> sums(kConsumers, 0);
    std::vector<int> counts(kConsumers, 0);
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&, c, rx = rx] mutable {
            while (auto v = rx.recv()) {
                sums[c] += *v;
                ++counts[c];
            }
        });
    }
    rx = Receiver<int>();
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([p, tx = tx] mutable {
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(tx.send(p * kEach + i));
        });
    }
    tx = Sender<int>();
    for (auto& t : threads)
        t.join();
    const long long n = kProducers * kEach;
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0LL), n);
    EXPECT_EQ(std::accumulate(sums.begin(), sums.end(), 0LL), n * (n - 1) / 2);
}

TEST(Channel, BoundedZeroCapacityIsABrokenInvariant) {
    EXPECT_THROW(bounded<int>(0), Panic);
}

}  // namespace
}  // namespace mf::base
