#pragma once

#include <memory>
#include <string>

// Which drive a path lies on, told from the path's text and the table of mounted drives, never by
// asking the drive: a slow or hung drive must not hold up the question.
namespace hn::attr {

class DriveMap {
public:
    // The drives mounted now.
    DriveMap();
    ~DriveMap();
    DriveMap(DriveMap&&) noexcept;
    DriveMap& operator=(DriveMap&&) noexcept;

    // A name for the drive of `path`: two paths on one drive get the same name.
    std::string DriveOf(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hn::attr
