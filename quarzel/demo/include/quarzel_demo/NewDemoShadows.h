#pragma once
// Makes the demo's shadows part for the sequencer, which owns it.

class DemoElement_Shadows;

// Allocation failures throw R_MemoryException_Allocation.
DemoElement_Shadows* newDemoShadows();
