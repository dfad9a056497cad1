#pragma once
// Name patterns of the scene and material scripts: '*' matches any run of characters (none
// included), '?' exactly one, every other character itself without regard to case; the whole
// text must be matched.

bool wildcardMatches(const char* pattern, const char* text);
