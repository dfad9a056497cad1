#pragma once
// Block-structured script files: scene scripts, .kf object scripts, material scripts and the
// parameter files of the tests.
//
// Syntax (UTF-8 text; CR LF or LF line ends):
//
//   ; a comment runs from ';' to the end of the line
//   [animation_intro]                  a block: its name in brackets, its body in braces
//   {
//       [properties] {                 '{' may stand on the header's line
//           ObjectDirectory = data\gamescene1\objects
//           FogColor = (0.0, 0.0, 0.0)
//           EndTag = "text; with a semicolon "   quotes keep ';' and outer blanks
//       }
//       [sync] { }                     an empty block may close on its header's line
//   }
//
// - A block name is any text up to ']' (blanks around it are dropped); it is returned as
//   written. Sibling blocks may share a name and are then told apart by index (the first is
//   index 0). Looking blocks up by name ignores case, as does looking keys up.
// - A key line is "key = value"; the value runs to the end of the line or to a ';' and loses
//   its outer blanks, or is the text between two double quotes (no escapes, so Windows paths
//   need none). A key stands only inside a block and only once in it.
// - '{', '}' and block headers may share a line; a key line takes the rest of its line.
//
// A script that breaks these rules is refused as a whole when it is opened
// (R_ScriptException with the file and line). Reading it is done from a position: nothing is
// locked at first (the top level), lock enters a block directly inside the current one and
// unlock returns to the enclosing one.

#include "yr_core/R_Exception.h"

#include <cstddef>

class R_ScriptException : public R_Exception {
public:
    ~R_ScriptException() override;
};
R_THROW_EXTERN(R_ScriptException);

class R_Script {
public:
    // Destination types: t_string char[size] (the value must leave room for its NUL),
    // t_int int32, t_unsigned and t_hex uint32, t_float float, t_float3 three consecutive floats
    // (an M_Vector3Template<float> or float[3]).
    // Value forms: t_int and t_unsigned take decimal or 0x-hex numbers and TRUE / FALSE (1 / 0,
    // any case); t_unsigned takes "-1" for 0xFFFFFFFF; t_hex takes 1 to 8 hex digits with or
    // without 0x ("00FF80"); t_float a finite decimal number ("1", "-2.5", "1e3");
    // t_float3 "(x,y,z)" with blanks allowed around each part.
    enum Type { t_string, t_int, t_unsigned, t_hex, t_float, t_float3 };

    // One row of a key table; a table ends with a row whose key is null. A row without a
    // default (null) names a key that must be given.
    struct Variables {
        const char* key;
        void* destination;
        const char* defaultValue;
        Type type;
        size_t size = 0;  // bytes of a t_string destination
    };

    // One row of a block-count table; a table ends with a row whose name is null.
    struct BlockCount {
        const char* name;
        int least;
        int most;  // -1: no limit
    };

    // The whole file, read through File; throws what File throws and R_ScriptException.
    explicit R_Script(const char* fileName);
    // A script held in memory; `fileName` names it in messages.
    R_Script(const char* text, size_t length, const char* fileName);
    ~R_Script();
    R_Script(const R_Script&) = delete;
    R_Script& operator=(const R_Script&) = delete;

    unsigned count() const;                  // blocks directly inside the current one
    unsigned count(const char* name) const;  // those of that name
    const char* getBlockName() const;        // the locked block's name; null at the top level
    const char* getBlockName(unsigned i) const;  // throws for i >= count()
    bool isParent(const char* name, unsigned index) const;  // such a block exists here

    // Enters the index-th block of that name; throws when there is none.
    void lock(const char* name, unsigned index);
    void unlock();  // throws at the top level

    // File and locked blocks, for messages: "knot.kf [knot] [materials]".
    const char* staticNesting() const;

    // Checks the blocks directly inside the current one against the table; with `othersAllowed`
    // false a block whose name the table lacks is refused as well. Throws naming the block.
    void blockCheck(const BlockCount* table, bool othersAllowed) const;

    // Reads the keys of the index-th block of that name (directly inside the current one)
    // into the table's destinations. With `useDefaults` every destination is written: a key
    // that the block omits takes its default, and one without default throws. Without it an
    // omitted key leaves its destination as it was. A value that does not fit its type (or
    // its buffer) throws naming the block, the key and the line.
    void parse(const Variables* table, const char* blockName, unsigned index, bool useDefaults) const;

private:
    struct State;
    State* m_state;
};
