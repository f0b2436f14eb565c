/*
 * Names a path's drive on POSIX by its mount point, from the mount table read once when the map is
 * made, never by asking the drive.
 */
#include "folders/drives.h"
#include "folders/mounts.h"

namespace hn::attr {

struct DriveMap::Impl {
    Mounts mounts = Mounts::Current();
};

DriveMap::DriveMap() : impl_(std::make_unique<Impl>()) {}
DriveMap::~DriveMap() = default;
DriveMap::DriveMap(DriveMap&&) noexcept = default;
DriveMap& DriveMap::operator=(DriveMap&&) noexcept = default;

std::string DriveMap::DriveOf(const std::string& path) const { return impl_->mounts.PointOf(path); }

}  // namespace hn::attr
