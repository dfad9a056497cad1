#pragma once
// Test doubles of the catalogue's tests and of the demo: each follows a script (how many steps
// until it finishes, what it leaves in its result slots, whether a step throws) and writes what
// happens to it into one shared journal ("variant 3", "init 3", "step 3", "release 3", "delete 3").

#include "quarzel/BaseElement.h"
#include "quarzel/DemoElementBase.h"
#include "quarzel/TestCatalogue.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct ElementScript {
    int stepsToFinish = 1;  // step returns true at this call after init/restart
    float minimum = 0, result = 0, maximum = 0, polygonRate = 0, texelRate = 0;
    float filterResults[4] = {0, 0, 0, 0};
    int throwAtStep = 0;  // step number that throws an R_Exception ("Scripted failure"); 0 never
    // Runs inside step (after the throw check); lets a test act mid-run (press Esc, ...).
    std::function<void(int step)> onStep;
};

// Shared by every fake of a test; clear it in SetUp.
struct FakeJournal {
    std::vector<std::string> entries;
    std::map<unsigned, ElementScript> scripts;  // by test id; an id without one finishes in 1 step

    static FakeJournal& instance();
    void clear();
    // Entries that start with `prefix` (e.g. "init").
    std::vector<std::string> withPrefix(const std::string& prefix) const;
};

class FakeElement : public BaseElement {
public:
    FakeElement() = default;
    ~FakeElement() override;

    // The row's name and code, as the real tests' variant setters give theirs; logs "variant".
    void setVariant(const CatalogueRow& row);

    void init() override;
    void release() override;
    bool step() override;
    void restart() override;
    const char* getName() const override { return m_name.c_str(); }
    const char* getCode() const override { return m_code.c_str(); }

    int stepsTaken() const { return m_steps; }

private:
    void log(const char* what) const;

    std::string m_name;
    std::string m_code;
    int m_steps = 0;
};

class FakeDemo : public DemoElementBase {
public:
    FakeDemo();
    ~FakeDemo() override;

    void init() override;
    void release() override;
    bool step() override;
    void restart() override;

    // Scripted for every demo made after the change.
    static int s_stepsToFinish;  // finishes at this step
    static int s_lastPartAtStep; // raises the last-part flag at this step; 0 never
    static int s_throwAtStep;    // 0 never

    static FakeDemo* latest;  // the demo made last; none after it was deleted

private:
    int m_steps = 0;
};

// Installs the fake factories for every test class and the demo for the object's lifetime.
class FakeFactories {
public:
    FakeFactories();
    ~FakeFactories();
    FakeFactories(const FakeFactories&) = delete;
    FakeFactories& operator=(const FakeFactories&) = delete;
};
