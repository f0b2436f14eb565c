#pragma once

#include <string>
#include <utility>

namespace hn {

// Outcome of an operation that can fail: empty reason means success.
class Result {
public:
    static Result Ok() { return Result(); }
    static Result Fail(std::string reason) { return Result(std::move(reason)); }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& reason() const { return reason_; }

private:
    Result() = default;
    explicit Result(std::string reason) : failed_(true), reason_(std::move(reason)) {}

    bool failed_ = false;
    std::string reason_;
};

}  // namespace hn
