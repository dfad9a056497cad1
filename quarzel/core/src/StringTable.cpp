/*
 * Maps numeric ids to fixed texts by a binary search over one constant array. The compiler checks
 * the order of the rows, so the lookup can rely on it with no sorting or set-up at run time. The
 * ids have wide gaps, and asking for one in a gap gives a null pointer, not an empty text. Nothing
 * here changes after compilation, so lookups share no mutable state and may come in any order,
 * even from several threads.
 */
#include "StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the table. The rows are plain constants, which lets the whole array be built and
// checked at compile time; a member that needs run-time construction would break that.
struct StringEntry {
    // The search key. Texts may repeat under different ids ("Fill Rate" stands under both 61476
    // and 61545), so an id leads to one text but a text does not lead back to one id.
    unsigned id;
    // Points to a string literal, which lives as long as the program, so nobody frees it. Some
    // texts have an inner structure that an edit must keep: 61498 is a format taking six unsigned
    // values, 61497 one taking two strings, 61502 separates its parts with vertical bars, and 130
    // separates its fields with line breaks, the first field being empty.
    const char* text;
};

// Sorted by id.
constexpr StringEntry kStrings[] = {
    {106, "Did you know..."},
    {128, "Quarzel 99 Vela"},
    {130, "\nQuarzel\nQuarzel\nQuarzel Projects (*.qzp)\n.qzp\nQuarzel.Project\nQuarzel Project File"},
    {57344, "Quarzel 99 Vela"},
    {61446, "Not detected"},
    {61450, "640"},
    {61451, "480"},
    {61456, "Double"},
    {61457, "Triple"},
    {61458, "bit color"},
    {61459, "Direct3D On-Board Accelerator"},
    {61460, "Direct3D External Accelerator"},
    {61461, "Single"},
    {61464, "Enabled"},
    {61465, "Disabled"},
    {61466, "Select Tests"},
    {61467, "No"},
    {61468, "of"},
    {61469, "Yes"},
    {61470, "Custom"},
    {61471, "Quarzel - Display Window"},
    {61473, "Quarzel Error"},
    {61474, "Yes"},
    {61475, "No"},
    {61476, "Fill Rate"},
    {61477, "Fill Rate Using Multi-Texturing"},
    {61482, "6 Pixel Polygons"},
    {61483, "25 Pixel Polygons"},
    {61484, "50 Pixel Polygons"},
    {61485, "250 Pixel Polygons"},
    {61486, "1000 Pixel Polygons"},
    {61487, " (individual)"},
    {61488, " (strips)"},
    {61490, "Game 1 - Race"},
    {61491, "Game 2 - First Person"},
    {61493, "Untitled"},
    {61494, "My Project"},
    {61495, "Loading Project..."},
    {61496, "Importing Template..."},
    {61497, "%s card not installed. Changing display card to %s."},
    {61498, "Cannot use %u*%u*%ubit resolution, changing display resolution to %u*%u*%ubit."},
    {61499, "Not enough memory for %s, using %s."},
    {61500, "Template imported succesfully."},
    {61501, "Template exported succesfully."},
    {61502, "Quarzel Templates (*.qzt)|*.qzt; *.qzt||"},
    {61503, "Import Template"},
    {61504, "Export Template"},
    {61505, "System Info"},
    {61506, "Cannot use %u-bit z-buffer, switching to %u-bit z-buffer."},
    {61507, "Yes"},
    {61508, "No"},
    {61516, "Bilinear Filtering With Mip-Mapping"},
    {61517, "Trilinear Filtering"},
    {61518, "Anisotropic Filtering"},
    {61532, "Quarzel needs DirectX 6.1 in order to run.\nInstall DirectX 6.1 and try again."},
    {61533, "Texture Filtering Speed"},
    {61535, "Point Sampling With Mip-Mapping"},
    {61537, "6 Pixel Polygons (individual)"},
    {61538, "6 Pixel Polygons (strips)"},
    {61539, "25 Pixel Polygons (individual)"},
    {61540, "25 Pixel Polygons (strips)"},
    {61541, "50 Pixel Polygons (individual)"},
    {61542, "50 Pixel Polygons (strips)"},
    {61543, "250 Pixel Polygons (individual)"},
    {61544, "250 Pixel Polygons (strips)"},
    {61545, "Fill Rate"},
    {61546, "Fill Rate Using Multi-Texturing"},
    {61549, "Game 1 - Race"},
    {61550, "Game 2 - First Person"},
    {61551, "Synthetic CPU 3D Speed"},
    {61553, "Texture Filtering Speed"},
    {61555, "1000 Pixel Polygons (individual)"},
    {61556, "1000 Pixel Polygons (strips)"},
    {61558, "2MB Texture Rendering Speed"},
    {61559, "4MB Texture Rendering Speed"},
    {61560, "8MB Texture Rendering Speed"},
    {61561, "16MB Texture Rendering Speed"},
    {61562, "32MB Texture Rendering Speed"},
    {61563, "2MB Texture Rendering Speed"},
    {61564, "4MB Texture Rendering Speed"},
    {61565, "8MB Texture Rendering Speed"},
    {61566, "16MB Texture Rendering Speed"},
    {61567, "32MB Texture Rendering Speed"},
    {61569, "Not all of the QE drivers were found. Check that you have Quarzel installed properly."},
    {61570, "Quarzel requires a DirectX 6 compatible\n3D-accelerator in order to work."},
    {61572, "No test(s) selected. Please select some test(s) first."},
    {61578, "Synthetic CPU 3D Speed"},
    {61579, "Quarzel Information"},
    {61580, "Benchmark Aborted!"},
    {61581, "Demo Aborted!"},
    {61584, "Demo"},
    {61585, "Benchmark"},
    {61586, "Quarzel Toolbar"},
    {61589, "Your computer has less than 64MB of RAM. Swapping might occur during benchmark.\nAre you sure you want "
            "to continue?"},
    {61591, "Image Quality 1"},
    {61592, "Image Quality 2"},
    {61593, "Image Quality 1"},
    {61594, "Image Quality 2"},
    {61596, "Save Image &Quality test pictures under Quality folder"},
    {61597, "Demo mode requires double or triple buffering. Please change it from Display Settings."},
    {61607, "Quarzel can not use the default display settings with your 3D accelerator. This\nmay be caused by:\n"
            "  - Too little memory for frame buffers on your 3D accelerator.\n"
            "    The default settings require 4MB of video memory.\n"
            "  - Your hardware does not support 3D acceleration in 800x600 resolution.\n"
            "  - Your monitor or monitor settings do not support 800x600 resolution."},
    {61608, "Quarzel could not initialize your 3D Accelerator.\nTry to downgrade your display settings.\n\n"
            "DirectX Error Message:\n%s"},
    {61609, "Not enough system memory - skipping test"},
    {61612, "About"},
    {61614, "Thank You for watching Quarzel 99 Vela demonstration."},
    {61616, "Your 3D Accelerator does not have enough memory for this display mode.\n"
            "Downgrade your display settings and try again."},
    {61618, "Quarzel 99 Vela requires 32MB of memory to be able to run."},
    {61622, "Cannot use %s, switching to %s."},
    {61623, "Batch Run"},
    {61634, "Error"},
    {61640, "Please wait, loading..."},
    {61641, "Please wait, generating textures..."},
    {61642, "Performing test..."},
    {61643, "Bump Mapping (Emboss, 3-pass)"},
    {61644, "Bump Mapping (Emboss, 3-pass)"},
    {61645, "Bump Mapping (Emboss, 2-pass)"},
    {61646, "Bump Mapping (Emboss, 1-pass)"},
    {61647, "Bump Mapping"},
    {61648, "Bump Mapping (Emboss, 2-pass)"},
    {61649, "Bump Mapping (Emboss, 1-pass)"},
    {61650, "Bump Mapping"},
    {61651, "Not supported by hardware - skipping test"},
    {61653, "Quarzel needs a 3D-accelerator that is capable of using textures."},
    {61654, "Project settings have been loaded to Quarzel.\nIf you wish to view the results, system info and other\n"
            "data in the project file, please use Tallyview."},
    {61659, "Not all of the YR drivers were found. Check that you have Quarzel installed properly."},
};

// The binary search can miss a row that stands out of order, so a misplaced row stops the build
// instead of making a text vanish at run time. A new id 61492, for instance, has to go between
// 61491 and 61493. Equal neighbours pass this check, because neither id is less than the other;
// with a duplicated id the lookup would return the first row and never reach the second, so ids
// must be kept unique by hand. Running std::is_sorted in a constant expression needs C++20.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; }),
              "the string table must stay sorted by id");

}  // namespace

// The result is null for an unknown id, so a caller has to test it before building a std::string
// from it or printing it. A found text stays valid for the rest of the run and must not be
// modified or freed.
const char* stringTableText(unsigned id)
{
    // Finds the first row whose id is not less than the wanted one, halving the range at each
    // step. The comparison takes a row and a bare number, in that order, because std::lower_bound
    // passes the element first and the key second; no dummy StringEntry is needed for the search.
    const auto found = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                        [](const StringEntry& entry, unsigned key) { return entry.id < key; });
    // The search gives a position even when the id is absent, so both tests are needed. Id 129
    // lands on the row of 130, where the ids differ, and yields null. Id 61660 is above the last
    // row, 61659, and lands on the end, which must not be dereferenced; that is why the end test
    // comes first.
    return found != std::end(kStrings) && found->id == id ? found->text : nullptr;
}
