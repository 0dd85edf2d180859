#pragma once
// The product archive built into the installer program ("Resource_1").

#include <cstdint>
#include <span>

namespace installer {

std::span<const std::uint8_t> embeddedPayload();

}  // namespace installer
