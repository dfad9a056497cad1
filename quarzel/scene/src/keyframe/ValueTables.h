#pragma once
// A table of values stored once each: a value equal bit for bit to one already in the table
// gets that one's index.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace KF {

template <class Value>
class ValueTable {
public:
    int32_t intern(const Value& value)
    {
        Key key;
        std::memcpy(key.data(), &value, sizeof(Value));
        const auto [place, added] = m_index.try_emplace(key, static_cast<int32_t>(m_values.size()));
        if (added)
            m_values.push_back(value);
        return place->second;
    }

    std::vector<Value> take()
    {
        m_index.clear();
        return std::move(m_values);
    }

private:
    using Key = std::array<uint32_t, sizeof(Value) / 4>;
    struct Hash {
        size_t operator()(const Key& key) const
        {
            return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(key.data()), sizeof(Key)));
        }
    };

    std::vector<Value> m_values;
    std::unordered_map<Key, int32_t, Hash> m_index;
};

} // namespace KF
