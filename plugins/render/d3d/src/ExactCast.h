#pragma once
// A downcast to a final class by one type comparison: the answer dynamic_cast gives, without its
// walk of the class hierarchy, which the driver would otherwise pay on every draw.

#include <type_traits>
#include <typeinfo>

template <class Final, class Base>
const Final* exactCast(const Base* object)
{
    static_assert(std::is_final_v<Final>, "only a class without subclasses can be told by its exact type");
    return object && typeid(*object) == typeid(Final) ? static_cast<const Final*>(object) : nullptr;
}
