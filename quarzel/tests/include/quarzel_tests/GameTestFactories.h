#pragma once
// The catalogue's factories of the game scenes, the CPU geometry test and the image-quality
// test; the program and the test harnesses install them at start-up. The demo makes its game
// scenes with the same factories and sets them to demo mode before init.

class Element_GameScene1;
class Element_GameScene2;

// Throw R_MemoryException_Allocation when memory runs out.
Element_GameScene1* newGameScene1();
Element_GameScene2* newGameScene2();

void installGameTestFactories();
