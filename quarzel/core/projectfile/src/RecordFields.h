#pragma once
// Each record lists its fields once, in file order, in a template `fields(io)`; a reader and a
// writer walk that list, so reading and writing cannot drift apart. Every row, whether a single
// field, a fixed table, a counted list or an embedded record, carries the record version it
// appears in; the reader skips rows the stored version lacks (they keep their values), the
// writer writes every row.

#include "projectfile/FieldCodec.h"
#include "projectfile/RecordFrame.h"

#include <array>
#include <cstdint>

class FieldReader {
public:
    FieldReader(ReadCursor& cursor, uint32_t storedVersion)
        : m_cursor(cursor), m_version(storedVersion) {}

    template <class T>
    void operator()(T& field, uint32_t fromVersion = 1)
    {
        if (has(fromVersion))
            getValue(field, m_cursor);
    }

    template <class T, size_t N>
    void operator()(std::array<T, N>& fields, uint32_t fromVersion = 1)
    {
        if (has(fromVersion))
            for (T& field : fields)
                getValue(field, m_cursor);
    }

    // A record of its own framing, read with its own version.
    void record(RecordFrame& embedded, uint32_t fromVersion = 1)
    {
        if (has(fromVersion))
            embedded.read(m_cursor);
    }

    // A count of table entries; more than the table holds refuses the record.
    void count(uint32_t& count, uint32_t capacity, uint32_t fromVersion = 1)
    {
        if (!has(fromVersion))
            return;
        getValue(count, m_cursor);
        if (count > capacity)
            m_cursor.fail();
    }

    // Whole tables stored entry by entry: entry i of every table, then entry i + 1.
    template <class T, size_t N, class... More>
    void interleaved(uint32_t fromVersion, std::array<T, N>& first, More&... more)
    {
        if (!has(fromVersion))
            return;
        for (size_t i = 0; i < N; ++i)
            readEntry(i, first, more...);
    }

    // A count followed by that many interleaved entries.
    template <class T, size_t N, class... More>
    void counted(uint32_t& count, uint32_t fromVersion, std::array<T, N>& first, More&... more)
    {
        if (!has(fromVersion))
            return;
        this->count(count, N);
        if (m_cursor.failed())
            return;
        for (size_t i = 0; i < count; ++i)
            readEntry(i, first, more...);
    }

private:
    bool has(uint32_t fromVersion) const { return m_version >= fromVersion; }

    template <class... Tables>
    void readEntry(size_t i, Tables&... tables)
    {
        (getValue(tables[i], m_cursor), ...);
    }

    ReadCursor& m_cursor;
    uint32_t m_version;
};

class FieldWriter {
public:
    explicit FieldWriter(WriteCursor& cursor) : m_cursor(cursor) {}

    template <class T>
    void operator()(const T& field, uint32_t = 1)
    {
        putValue(field, m_cursor);
    }

    template <class T, size_t N>
    void operator()(const std::array<T, N>& fields, uint32_t = 1)
    {
        for (const T& field : fields)
            putValue(field, m_cursor);
    }

    void record(RecordFrame& embedded, uint32_t = 1) { embedded.write(m_cursor); }

    // A count the reader would refuse is not written either.
    void count(uint32_t count, uint32_t capacity, uint32_t = 1)
    {
        if (count > capacity)
            m_cursor.fail();
        putValue(count, m_cursor);
    }

    template <class T, size_t N, class... More>
    void interleaved(uint32_t, const std::array<T, N>& first, const More&... more)
    {
        for (size_t i = 0; i < N; ++i)
            writeEntry(i, first, more...);
    }

    template <class T, size_t N, class... More>
    void counted(uint32_t count, uint32_t, const std::array<T, N>& first, const More&... more)
    {
        this->count(count, N);
        if (m_cursor.failed())
            return;
        for (size_t i = 0; i < count; ++i)
            writeEntry(i, first, more...);
    }

private:
    template <class... Tables>
    void writeEntry(size_t i, const Tables&... tables)
    {
        (putValue(tables[i], m_cursor), ...);
    }

    WriteCursor& m_cursor;
};

// The two overrides every record implements the same way.
#define DEFINE_RECORD_FIELD_IO(Record)                                              \
    void Record::readFields(ReadCursor& cursor)                                    \
    {                                                                              \
        FieldReader io(cursor, version);                                           \
        fields(io);                                                                \
    }                                                                              \
    void Record::writeFields(WriteCursor& cursor)                                  \
    {                                                                              \
        FieldWriter io(cursor);                                                    \
        fields(io);                                                                \
    }
