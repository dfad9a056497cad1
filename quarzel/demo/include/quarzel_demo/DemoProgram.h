#pragma once
// Makes the program's document carry the demo.

// Installs the demo's factory (the document then gets a DemoElement_Core on the program's
// music library).
void installDemo();
