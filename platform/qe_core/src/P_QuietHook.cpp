#include "qe_core/P_QuietHook.h"

#include "qe_core/P_Bitmap.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_DirectionalLight.h"
#include "qe_core/P_FastSpotLight.h"
#include "qe_core/P_Mesh.h"
#include "qe_core/P_PointLight.h"
#include "qe_core/P_SpotLight.h"
#include "qe_core/P_Text.h"

#include <type_traits>
#include <typeinfo>

namespace {

// &T::executeAlways names the last class on the way down to T that declares the hook: only
// P_VirtualObject's own leaves it P_VirtualObject's.
template <class T>
constexpr bool keepsEmptyHook = std::is_same_v<decltype(&T::executeAlways), int (P_VirtualObject::*)()>;

template <class... Classes>
bool isOneOf(const std::type_info& type)
{
    static_assert((keepsEmptyHook<Classes> && ...), "a class listed here overrides executeAlways");
    return ((type == typeid(Classes)) || ...);
}

}  // namespace

bool P_hasQuietHook(P_BaseObject& object)
{
    P_VirtualObject* hooked = object.asVirtualObject();
    return !hooked
           || isOneOf<P_VirtualObject, P_Mesh, P_Camera, P_Sprite, P_Bitmap, P_Text, P_PointLight, P_SpotLight,
                      P_FastSpotLight, P_DirectionalLight>(typeid(*hooked));
}
