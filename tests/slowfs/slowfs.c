// A FUSE file system that serves a backing folder as it is, each call answering only after a delay:
// a slow or hung drive for the window tests and the slow-drive benchmark.
// Usage: hn_slowfs --backing=DIR [--delay-ms=N] [--control=FILE] [--ntfs] MOUNTPOINT [FUSE options]
//   --delay-ms  what every call waits before it is served (0 by default; a very large delay hangs);
//   --control   a file holding a delay in milliseconds, read again every 20 ms: the delay can be
//               changed while mounted, and calls already waiting follow the new one; once a
//               delay is in force, the file's name with ".applied" added holds it;
//   --ntfs      mount as type fuse.ntfs-slow rather than plain fuse (the type ntfs-3g shows); the
//               program probes both for an NTFS attribute word.
// Runs in the foreground until unmounted.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "delay.h"

// Filled by fuse_opt_parse through option_spec; main then replaces backing with its real path
// before any call is served.
struct options {
    const char* backing;
    const char* control;
    long delay_ms;
    int ntfs;
};

// Absent options stay at these values: no delay, no control file, plain fuse type.
static struct options options = {NULL, NULL, 0, 0};

// The backing path of `path` (which starts with '/').
static int backing(char out[PATH_MAX], const char* path) {
    // Example: backing /tmp/b and path /x/y give /tmp/b/x/y; a result of PATH_MAX bytes or more
    // would be cut, so the call fails instead.
    if (snprintf(out, PATH_MAX, "%s%s", options.backing, path) >= PATH_MAX) return -ENAMETOOLONG;
    return 0;
}

// Returns -EINTR from the handler itself when the wait is given up, so an interrupted call answers
// without touching the backing folder.
#define SLOW_DOWN()                           \
    do {                                      \
        const int interrupted = delay_wait(); \
        if (interrupted) return interrupted;  \
    } while (0)

// The delay comes before the path is formed, so even a name too long is refused only after
// waiting; the buffer lives in the caller's scope.
#define BACKED(name, path) \
    char name[PATH_MAX];   \
    SLOW_DOWN();           \
    if (backing(name, path) != 0) return -ENAMETOOLONG

// Turns the -1 of a failed system call into the negative errno FUSE expects; other values, such as
// byte counts, pass through unchanged.
static int result(int value) { return value < 0 ? -errno : value; }

static void* slow_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    // Every lookup reaches the file system: nothing is answered from the kernel's caches.
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    // Inode numbers seen through the mount are those of the backing files.
    cfg->use_ino = 1;
    return NULL;
}

static int slow_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    // With an open file the call works on the descriptor that slow_open or slow_create kept in fh,
    // and needs no path.
    if (fi) {
        SLOW_DOWN();
        return result(fstat((int)fi->fh, st));
    }
    BACKED(real, path);
    return result(lstat(real, st));
}

static int slow_access(const char* path, int mask) {
    BACKED(real, path);
    return result(access(real, mask));
}

static int slow_readlink(const char* path, char* buffer, size_t size) {
    BACKED(real, path);
    // Reads one byte less than the buffer so the closing NUL always fits; a longer target comes
    // back cut short.
    const ssize_t length = readlink(real, buffer, size - 1);
    if (length < 0) return -errno;
    buffer[length] = '\0';
    return 0;
}

static int slow_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    BACKED(real, path);
    DIR* dir = opendir(real);
    if (!dir) return -errno;
    // Offset is ignored and 0 passed to fill, so the whole folder goes out in one pass; fill
    // returning nonzero means the kernel's buffer is full.
    for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = entry->d_ino;
        // Each entry carries only its inode and type, taken from the directory entry; an unknown
        // d_type gives a mode of 0.
        st.st_mode = (mode_t)(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0, 0)) break;
    }
    closedir(dir);
    return 0;
}

static int slow_mkdir(const char* path, mode_t mode) {
    BACKED(real, path);
    return result(mkdir(real, mode));
}

static int slow_unlink(const char* path) {
    BACKED(real, path);
    return result(unlink(real));
}

static int slow_rmdir(const char* path) {
    BACKED(real, path);
    return result(rmdir(real));
}

static int slow_symlink(const char* target, const char* path) {
    BACKED(real, path);
    return result(symlink(target, real));
}

static int slow_rename(const char* from, const char* to, unsigned int flags) {
    // Both paths are formed after a single delay, so a rename or link waits once, not twice.
    BACKED(real_from, from);
    char real_to[PATH_MAX];
    if (backing(real_to, to) != 0) return -ENAMETOOLONG;
    // renameat2 hands the kernel's flags, such as RENAME_NOREPLACE or RENAME_EXCHANGE, on to the
    // backing folder.
    return result(renameat2(AT_FDCWD, real_from, AT_FDCWD, real_to, flags));
}

static int slow_link(const char* from, const char* to) {
    BACKED(real_from, from);
    char real_to[PATH_MAX];
    if (backing(real_to, to) != 0) return -ENAMETOOLONG;
    return result(link(real_from, real_to));
}

static int slow_chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    if (fi) {
        SLOW_DOWN();
        return result(fchmod((int)fi->fh, mode));
    }
    BACKED(real, path);
    return result(chmod(real, mode));
}

static int slow_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
    if (fi) {
        SLOW_DOWN();
        return result(fchown((int)fi->fh, uid, gid));
    }
    BACKED(real, path);
    // lchown here and AT_SYMLINK_NOFOLLOW below act on a link itself, as lstat in slow_getattr
    // does.
    return result(lchown(real, uid, gid));
}

static int slow_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
    if (fi) {
        SLOW_DOWN();
        return result(ftruncate((int)fi->fh, size));
    }
    BACKED(real, path);
    return result(truncate(real, size));
}

static int slow_utimens(const char* path, const struct timespec times[2],
                        struct fuse_file_info* fi) {
    if (fi) {
        SLOW_DOWN();
        return result(futimens((int)fi->fh, times));
    }
    BACKED(real, path);
    return result(utimensat(AT_FDCWD, real, times, AT_SYMLINK_NOFOLLOW));
}

static int slow_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
    BACKED(real, path);
    // The caller's open flags are used as given; the descriptor stays in fh for read, write, fsync
    // and release.
    const int fd = open(real, fi->flags, mode);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int slow_open(const char* path, struct fuse_file_info* fi) {
    BACKED(real, path);
    const int fd = open(real, fi->flags);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int slow_read(const char* path, char* buffer, size_t size, off_t offset,
                     struct fuse_file_info* fi) {
    (void)path;
    SLOW_DOWN();
    // pread and pwrite use the kernel's offset, so threads sharing a descriptor never depend on
    // its file position.
    return result((int)pread((int)fi->fh, buffer, size, offset));
}

static int slow_write(const char* path, const char* buffer, size_t size, off_t offset,
                      struct fuse_file_info* fi) {
    (void)path;
    SLOW_DOWN();
    return result((int)pwrite((int)fi->fh, buffer, size, offset));
}

static int slow_statfs(const char* path, struct statvfs* st) {
    BACKED(real, path);
    return result(statvfs(real, st));
}

static int slow_release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    // Release waits for nothing, so closing a file is never slowed; the result of close is not
    // reported.
    close((int)fi->fh);
    return 0;
}

static int slow_fsync(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    SLOW_DOWN();
    // A nonzero datasync asks only for the data to reach the disk.
    return result(datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

static int slow_setxattr(const char* path, const char* name, const char* value, size_t size,
                         int flags) {
    BACKED(real, path);
    return result(lsetxattr(real, name, value, size, flags));
}

static int slow_getxattr(const char* path, const char* name, char* value, size_t size) {
    BACKED(real, path);
    // A size of 0 asks for the value's length, which lgetxattr returns and result passes through.
    return result((int)lgetxattr(real, name, value, size));
}

static int slow_listxattr(const char* path, char* list, size_t size) {
    BACKED(real, path);
    return result((int)llistxattr(real, list, size));
}

static int slow_removexattr(const char* path, const char* name) {
    BACKED(real, path);
    return result(lremovexattr(real, name));
}

// Only the calls listed here reach the backing folder and wait out the delay.
static const struct fuse_operations operations = {
    .init = slow_init,
    .getattr = slow_getattr,
    .access = slow_access,
    .readlink = slow_readlink,
    .readdir = slow_readdir,
    .mkdir = slow_mkdir,
    .unlink = slow_unlink,
    .rmdir = slow_rmdir,
    .symlink = slow_symlink,
    .rename = slow_rename,
    .link = slow_link,
    .chmod = slow_chmod,
    .chown = slow_chown,
    .truncate = slow_truncate,
    .utimens = slow_utimens,
    .create = slow_create,
    .open = slow_open,
    .read = slow_read,
    .write = slow_write,
    .statfs = slow_statfs,
    .release = slow_release,
    .fsync = slow_fsync,
    .setxattr = slow_setxattr,
    .getxattr = slow_getxattr,
    .listxattr = slow_listxattr,
    .removexattr = slow_removexattr,
};

// Each entry tells fuse_opt_parse which field of options to fill: a template with %s or %ld parses
// the text after '=', a bare flag stores value. Matched options are taken out of args; the rest
// reach fuse_main.
#define OPTION(text, field, value) \
    { text, offsetof(struct options, field), value }
static const struct fuse_opt option_spec[] = {
    OPTION("--backing=%s", backing, 0), OPTION("--control=%s", control, 0),
    OPTION("--delay-ms=%ld", delay_ms, 0), OPTION("--ntfs", ntfs, 1), FUSE_OPT_END};

int main(int argc, char* argv[]) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &options, option_spec, NULL) == -1) return 2;
    // A negative delay is refused here, as the control file's is in the follower thread.
    if (!options.backing || options.delay_ms < 0) {
        fprintf(stderr,
                "usage: %s --backing=DIR [--delay-ms=N] [--control=FILE] [--ntfs] "
                "MOUNTPOINT [FUSE options]\n",
                argv[0]);
        return 2;
    }
    // An absolute path with no links, so joined paths do not depend on the working directory; a
    // folder that does not exist ends the program.
    char* real = realpath(options.backing, NULL);
    if (!real) {
        perror(options.backing);
        return 2;
    }
    options.backing = real;
    // Set before the follower starts, so its first pass acknowledges this delay unless the control
    // file already holds a valid one.
    delay_set(options.delay_ms);
    if (options.control) delay_follow(options.control);
    // Foreground: fuse_main returns only once the mount is gone.
    fuse_opt_add_arg(&args, "-f");
    // A thread per waiting call, and always one more to take the kernel's interrupts.
    fuse_opt_add_arg(&args, "-omax_threads=1000");
    // The subtype makes the mount's type fuse.ntfs-slow; fsname names its source in the mount
    // table.
    fuse_opt_add_arg(&args, options.ntfs ? "-osubtype=ntfs-slow,fsname=slowfs" : "-ofsname=slowfs");
    return fuse_main(args.argc, args.argv, &operations, NULL);
}
