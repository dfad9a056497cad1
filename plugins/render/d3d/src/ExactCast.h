#pragma once
// A downcast to a final class of the driver by the kind its objects are made with (Final::kKind):
// the answer dynamic_cast gives, by one compare within the object's first line instead of a
// walk of, or a look at, the class's type records on every draw.

#include <type_traits>

template <class Final, class Base>
const Final* exactCast(const Base* object)
{
    static_assert(std::is_final_v<Final>, "only a class without subclasses can be told by its kind");
    return object && object->kind() == &Final::kKind ? static_cast<const Final*>(object) : nullptr;
}
