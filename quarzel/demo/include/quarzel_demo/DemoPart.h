#pragma once
// What the sequencer's own parts share: the sequencer that owns them, their name and code, and
// the way they load and free. init releases a loaded part first, builds it, restarts it (unless
// the part waits for the sequencer's restart) and sets loaded; a build that fails frees what it
// made and passes its exception on. release frees everything, and only when loaded.

#include "quarzel/BaseElement.h"

class DemoElement_Core;

class DemoPart : public BaseElement {
public:
    void init() final;
    void release() final;
    const char* getName() const override { return "Demo Element"; }
    const char* getCode() const override { return "DE"; }

protected:
    explicit DemoPart(DemoElement_Core& owner, bool restartsOnLoad = true)
        : m_owner(owner), m_restartsOnLoad(restartsOnLoad)
    {
    }

    DemoElement_Core& owner() const { return m_owner; }
    // Makes everything the part shows, in its data folder.
    virtual void build() = 0;
    // Frees whatever build made so far; also called by the part's destructor.
    virtual void freeAll() = 0;

private:
    DemoElement_Core& m_owner;
    bool m_restartsOnLoad;
};
