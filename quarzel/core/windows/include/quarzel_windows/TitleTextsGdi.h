#pragma once
// The title screen's texts drawn with a device context instead of the engine, for a title shown
// in a window while no Direct3D driver runs: the same lines, one pixel higher than the engine
// draws them.

class BaseElement;
class CDC;

// (originX, originY): the top-left corner of the 640x480 title picture in the context.
void drawTitleTextsGdi(BaseElement& element, CDC& dc, int originX, int originY, const char* title);
