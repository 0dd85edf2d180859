#pragma once
// A fault of the loopback server written in one expression: faultWith([](Fault& f) { f.status = 500; }).

#include <functional>

#include "tools/server/HttpServer.h"

namespace testsupport {

inline server::Fault faultWith(const std::function<void(server::Fault&)>& set)
{
    server::Fault fault;
    set(fault);
    return fault;
}

}  // namespace testsupport
