#include "models/embedded_data.h"

#include <embedded/models_animated.h>
#include <embedded/models_archive_1.h>
#include <embedded/models_archive_10.h>
#include <embedded/models_archive_11.h>
#include <embedded/models_archive_2.h>
#include <embedded/models_archive_3.h>
#include <embedded/models_archive_4.h>
#include <embedded/models_archive_5.h>
#include <embedded/models_archive_6.h>
#include <embedded/models_archive_7.h>
#include <embedded/models_archive_8.h>
#include <embedded/models_archive_9.h>
#include <embedded/models_legion.h>
#include <embedded/models_quad_table.h>
#include <embedded/models_tiles.h>

#include "base/panic.h"

namespace mf::models {

namespace {
std::string_view as_text(std::span<const std::byte> b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}
}  // namespace

std::span<const std::byte> embedded_shape_archive(int number) {
    switch (number) {
        case 1:
            return embedded::models_archive_1();
        case 2:
            return embedded::models_archive_2();
        case 3:
            return embedded::models_archive_3();
        case 4:
            return embedded::models_archive_4();
        case 5:
            return embedded::models_archive_5();
        case 6:
            return embedded::models_archive_6();
        case 7:
            return embedded::models_archive_7();
        case 8:
            return embedded::models_archive_8();
        case 9:
            return embedded::models_archive_9();
        case 10:
            return embedded::models_archive_10();
        case 11:
            return embedded::models_archive_11();
        default:
            panic("no shape archive " + std::to_string(number));
    }
}

std::span<const std::byte> embedded_quad_table() {
    return embedded::models_quad_table();
}
std::string_view embedded_animated_archive() {
    return as_text(embedded::models_animated());
}
std::string_view embedded_legion_archive() {
    return as_text(embedded::models_legion());
}
std::span<const std::byte> embedded_legion_tiles() {
    return embedded::models_tiles();
}

}  // namespace mf::models
