#pragma once
// Independent pieces of scene loading (one mesh each) spread over a few threads.

#include <cstddef>
#include <functional>

namespace KF {

// Calls work(i) once for every i in [0, count), on the caller and a small pool of worker
// threads, and returns when every call has returned. Calls must not touch what another call
// touches; each call's result then does not depend on the thread that made it. If calls throw,
// the exception of the lowest index is rethrown once every call has ended. A handful of calls,
// a single core, a loop inside a call or beside another thread's loop run on the caller, in order.
void parallelFor(size_t count, const std::function<void(size_t)>& work);

}  // namespace KF
