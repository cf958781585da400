/*
 * Each operation turns the stored UTF-8 into a native path, lets std::filesystem work on it and
 * converts the result back.
 */
#include "platform/system/path.h"

namespace platform {

std::string SystemPath::Shown() const {
    std::filesystem::path native = Native();
    return FromNative(native.make_preferred()).Utf8();
}

SystemPath SystemPath::operator/(std::string_view name) const {
    return FromNative(Native() / SystemPath(std::string(name)).Native());
}

SystemPath SystemPath::Parent() const { return FromNative(Native().parent_path()); }

}  // namespace platform
