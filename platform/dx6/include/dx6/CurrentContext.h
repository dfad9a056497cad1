#pragma once
// The layer makes its GL context current on a thread only when it is not already, and knows that
// from its own record, without asking the system on every call. Code in the process that makes
// any other context current (or none) on a thread must say so here, before the layer's next call
// on that thread: the layer then makes its own current again.

namespace dx6 {

void otherContextMadeCurrent();

}  // namespace dx6
