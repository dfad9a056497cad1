#pragma once
// Whether an object's executeAlways is known to do nothing, so that the scene's per-frame walk
// may pass the object by: it has no hook (not a P_VirtualObject), or its class is one of the
// engine's own that keep the empty hook of P_VirtualObject. The class is its exact class: a
// class derived from one of those may override the hook.

class P_BaseObject;

bool P_hasQuietHook(P_BaseObject& object);
