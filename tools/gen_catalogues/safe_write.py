"""The game's file-writing rule for the catalogue scripts: a temporary beside the target named
".<name>.<pid>-<n>.tmp", created exclusive and without following links, filled, renamed over the
target. Temporaries that stopped processes left in the folder are removed first."""
import os
import re


def _sweep(folder):
    for entry in os.listdir(folder):
        m = re.fullmatch(r"\..+\.(\d+)(?:-\d+)?\.tmp", entry)
        if not m or int(m.group(1)) in (0, os.getpid()):
            continue
        try:
            os.kill(int(m.group(1)), 0)
            continue
        except ProcessLookupError:
            pass
        except (PermissionError, OverflowError):
            continue
        path = os.path.join(folder, entry)
        if os.path.isfile(path) and not os.path.islink(path):
            os.unlink(path)


def write_text(path, text):
    folder, name = os.path.split(os.path.abspath(path))
    _sweep(folder)
    flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC
    for n in range(64):
        tmp = os.path.join(folder, f".{name}.{os.getpid()}-{n}.tmp")
        try:
            fd = os.open(tmp, flags, 0o644)
            break
        except FileExistsError:
            continue
    else:
        raise FileExistsError(f"no free temporary name for {path}")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise
