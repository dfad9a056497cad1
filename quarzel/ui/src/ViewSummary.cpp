/*
 * Turns a project's settings and its selection of tests into the display strings of a ViewSummary.
 * Plain settings are formatted directly, with words taken from the application's string table by
 * id. Test groups are recognised by substrings of the element codes: the helpers count matches
 * among the selected tests and, for some groups, in the whole catalogue, and turn the counts into
 * a word. The document is only read, and its project must exist, as it is dereferenced unchecked.
 */
#include "quarzel_ui/ViewSummary.h"

#include "quarzel/BaseElement.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"
#include "qe_core/P_Driver.h"
#include "yr_core/R_Memory.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

const char* text(unsigned id)
{
    return CQuarzelApp::loadString(id);
}

bool codeContains(const BaseElement* element, const char* pattern)
{
    // A null element or a null code counts as no match, so callers can pass lookup results
    // straight in.
    const char* code = element ? element->getCode() : nullptr;
    return code && std::strstr(code, pattern) != nullptr;
}

bool matchesAny(const BaseElement* element, std::initializer_list<const char*> patterns)
{
    // An element matching several patterns still counts once, which keeps the group totals true.
    return std::any_of(patterns.begin(), patterns.end(), [&](const char* p) { return codeContains(element, p); });
}

unsigned selectedMatching(const CQuarzelDoc& document, std::initializer_list<const char*> patterns)
{
    const Struct_Template& settings = document.project->templateFile.settings;
    // The stored count is capped at the array's capacity so the loop cannot index past
    // selectedTests.
    const uint32_t count = std::min<uint32_t>(settings.selectedCount, Struct_Template::kMaxSelectedTests);
    unsigned matching = 0;
    for (uint32_t i = 0; i < count; ++i)
        matching += matchesAny(document.findElementById(settings.selectedTests[i]), patterns) ? 1 : 0;
    return matching;
}

unsigned catalogueMatching(const CQuarzelDoc& document, std::initializer_list<const char*> patterns)
{
    unsigned matching = 0;
    for (const BaseElement* element : document.elementList)
        matching += matchesAny(element, patterns) ? 1 : 0;
    return matching;
}

std::string yesNo(const CQuarzelDoc& document, const char* pattern)
{
    return text(selectedMatching(document, {pattern}) > 0 ? 61474 : 61475);
}

std::string group(const CQuarzelDoc& document, std::initializer_list<const char*> patterns)
{
    const unsigned selected = selectedMatching(document, patterns);
    const unsigned all = catalogueMatching(document, patterns);
    // Zero is tested first, so a group with no catalogue entries gets 61467 rather than 61469.
    // With 5 in the catalogue, 0 selected gives 61467, 5 gives 61469 and 2 gives 61470.
    const char* word = text(selected == 0 ? 61467 : selected == all ? 61469 : 61470);
    return R_STR("%s (%u %s %u)", word, selected, text(61468), all);
}

}  // namespace

ViewSummary summarizeProject(const CQuarzelDoc& document, const CQuarzelApp& app)
{
    const Struct_Template& settings = document.project->templateFile.settings;
    ViewSummary summary;
    summary.projectName = document.project->project.name;
    // Any count other than 2 or 3 falls back to 61461.
    const unsigned buffersWord = settings.frameBuffers == 3 ? 61457 : settings.frameBuffers == 2 ? 61456 : 61461;
    summary.frameBuffer = R_STR("%s Frame Buffer", text(buffersWord));
    summary.zBuffer = R_STR("%u-bit", settings.zBits);
    // Without a driver, or with another driver id, platform keeps its initial value.
    if (document.driver) {
        if (document.driver->getID() == P_Driver::Direct3DOnboard)
            summary.platform = app.onBoardName;
        else if (document.driver->getID() == P_Driver::Direct3DExternal)
            summary.platform = app.externalName;
    }
    summary.mode = R_STR("%u * %u, %u %s", settings.width, settings.height, settings.colorBits, text(61458));
    summary.optimization = R_STR("%s optimizations", CQuarzelApp::optimizationName(settings.cpuOptimization));
    const bool benchmarkLooping = settings.benchmarkLooping != 0, demoLooping = settings.demoLooping != 0;
    // Both flags list both words, benchmark first; a single flag names just its own.
    if (benchmarkLooping && demoLooping)
        summary.looping = R_STR("%s (%s, %s)", text(61507), text(61585), text(61584));
    else if (benchmarkLooping || demoLooping)
        summary.looping = R_STR("%s (%s)", text(61507), text(benchmarkLooping ? 61585 : 61584));
    else
        summary.looping = text(61508);
    // Only the exact value 1 switches titles off; any other value reads as on.
    summary.titles = text(settings.titleScreensOff != 1 ? 61507 : 61508);
    summary.sounds = text(settings.demoSoundOff == 1 ? 61465 : 61464);
    summary.repeat = R_STR("%u", settings.repeatCount);
    summary.game1 = yesNo(document, "GS1");
    summary.game2 = yesNo(document, "GS2");
    summary.cpu = yesNo(document, "GEOMETRY");
    summary.filtering = yesNo(document, "FT");
    summary.polygons = group(document, {"P/I", "P/S"});
    summary.fillRate = group(document, {"FR"});
    summary.bumpMapping = group(document, {"BM"});
    summary.textures = group(document, {"TX/"});
    summary.quality = group(document, {"QT"});
    return summary;
}
