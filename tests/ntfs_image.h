#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A small NTFS file system in an image file, mounted through ntfs-3g: a real file system that
// cannot make unnamed files. Needs root and the ntfs-3g tools; `mounted()` says whether it worked.
namespace hn::test {

class NtfsImage {
public:
    explicit NtfsImage(const std::string& folder)
        : image_(folder + "/ntfs.img"), mount_(folder + "/ntfs") {
        std::filesystem::create_directories(mount_);
        if (geteuid() != 0) return;
        const std::string make = "truncate -s 16M '" + image_ + "' && mkntfs -F -Q '" + image_ +
                                 "' >/dev/null 2>&1 && ntfs-3g '" + image_ + "' '" + mount_ +
                                 "' >/dev/null 2>&1";
        mounted_ = std::system(make.c_str()) == 0;
    }
    ~NtfsImage() {
        if (mounted_) umount2(mount_.c_str(), MNT_DETACH);
    }
    NtfsImage(const NtfsImage&) = delete;
    NtfsImage& operator=(const NtfsImage&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return mount_; }

private:
    std::string image_;
    std::string mount_;
    bool mounted_ = false;
};

}  // namespace hn::test
