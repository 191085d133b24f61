// gen-texts: writes poem.txt, credits.txt and greetings.txt, one line per text, after
// checking each line's length, characters and pixel width in the show's font.
#include <cstring>
#include <string>
#include <vector>

#include "content_io.h"
#include "font_layout.h"

namespace {

struct PoemLine {
  const char* text;
  int length;  // bytes, the quotation marks included
  int x;       // column at which the overlay starts the line
};

// The quotation marks of line 1 are ASCII double quotes here; the build turns them into
// the font's quotation glyph.
const PoemLine kPoem[] = {
    {"\"the tide is a warm lamp,\"", 26, 100},
    {"it carries a moon in its arms", 29, 75},
    {"and wraps it in warm sand", 25, 100},
    {"we walked where the waves went", 30, 55},
    {"its light still caught in my hair", 33, 55},
    {"a gull wrote on the night", 25, 115},
    {"the harbour held its vow", 24, 115},
    {"the bell woke", 13, 220},
    {"under the slow waves", 20, 150},
    {"hollow and kind and old", 23, 110},
    {"we answered with our names,", 27, 90},
    {"the sea kept them warm", 22, 120},
    {"and gave us back the moon", 25, 100},
    {"so let the dusk shut her eyes", 29, 90},
    {"let the mooring ropes sing,", 27, 95},
    {"we are the hollow in a tide", 27, 95},
    {"and the tide is home, at last", 29, 90},
};

// Entry k pairs with kCreditLengths[k], so both arrays must grow together: main loops over the
// texts and indexes the lengths. Only entry 0 may hold a space or digits.
const char* const kCredits[] = {"saltmarsh 1996", "mirel", "oskari", "vellum", "brin", "tamsk"};
const int kCreditLengths[] = {14, 5, 6, 6, 4, 5};

// The heading ends in a character the font lacks, so drawing stops just before it.
const char* const kGreetings[] = {
    "quiet orrery sends warm lights:",
    "vellix nimbex orvath kestro quil az",
    "oxbrel quartzo duskra molv amo ryv",
    "tinvale cobaltyn lumerra varnix ozo",
    "bramblo zephyrn polkra tesel ruen ix",
    "hexfeld salvor morayn trevi fabl iv",
    "driftnel cinderpo opalis sundog kilx",
    "abyssin orchardin tangery figwort lowe",
};
// Byte counts, spaces and punctuation included, matched by index with kGreetings; the heading
// "quiet orrery sends warm lights:" gives 31.
const int kGreetingLengths[] = {31, 35, 34, 35, 36, 35, 36, 38};

// Returns only when ok holds, since FailTool exits; main can therefore rely on each condition
// after the call.
void Require(bool ok, const std::string& what, const char* text) {
  if (!ok) FailTool(what + ": \"" + text + "\"");
}

bool OnlyFrom(const char* text, const char* allowed) {
  // The loop stops before the terminator, which strchr would otherwise find in any set. An empty
  // text passes.
  for (const char* p = text; *p; ++p)
    if (!std::strchr(allowed, *p)) return false;
  return true;
}

int Words(const char* text) {
  // Counts one more than the number of spaces, so "a b" gives 2 but "a  b" would give 3. The
  // caller rules out double spaces first; an empty text still counts as 1.
  int n = 1;
  for (const char* p = text; *p; ++p) n += *p == ' ';
  return n;
}

std::vector<uint8_t> Lines(const std::vector<const char*>& lines) {
  std::vector<uint8_t> out;
  for (const char* l : lines) {
    // Copies the text without its terminating zero; the newline ends every line, the last one
    // included.
    out.insert(out.end(), l, l + std::strlen(l));
    out.push_back('\n');
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = DataFolderArgument(argc, argv);
  const char* const lower = "abcdefghijklmnopqrstuvwxyz";
  std::vector<const char*> poem;
  for (const PoemLine& line : kPoem) {
    // Bytes without a glyph add nothing to this sum, so it is the full width only because OnlyFrom
    // below admits just characters the font has. A double quote counts as the 0xEF glyph, 14
    // pixels.
    const int width = TextPixelWidth(line.text);
    Require(int(std::strlen(line.text)) == line.length, "poem line of the wrong length", line.text);
    Require(OnlyFrom(line.text, "abcdefghijklmnopqrstuvwxyz ,'\""), "poem line with a foreign character", line.text);
    Require(width >= 216 && width <= 524, "poem line too narrow or too wide", line.text);
    // Compares doubled centres to stay in integers: the line's middle may lie at most 11 pixels
    // from column 320. "the bell woke" is 221 wide and starts at 220, so 440 + 221 - 640 = 21 just
    // passes.
    Require(std::abs(2 * line.x + width - 640) <= 22, "poem line off centre", line.text);
    poem.push_back(line.text);
  }
  std::vector<const char*> credits(std::begin(kCredits), std::end(kCredits));
  for (size_t k = 0; k < credits.size(); ++k) {
    Require(int(std::strlen(credits[k])) == kCreditLengths[k], "credits line of the wrong length", credits[k]);
    Require(OnlyFrom(credits[k], k == 0 ? "abcdefghijklmnopqrstuvwxyz 0123456789" : lower), "credits line with a foreign character", credits[k]);
  }
  std::vector<const char*> greetings(std::begin(kGreetings), std::end(kGreetings));
  int names = 0;
  for (size_t k = 0; k < greetings.size(); ++k) {
    const char* g = greetings[k];
    Require(int(std::strlen(g)) == kGreetingLengths[k], "greetings line of the wrong length", g);
    // The heading gets the length check alone: its colon would fail the character test, and its
    // words must not count as names.
    if (k == 0) continue;
    const int width = TextPixelWidth(g);
    Require(OnlyFrom(g, "abcdefghijklmnopqrstuvwxyz ") && !std::strstr(g, "  "), "greetings line not of single-spaced names", g);
    Require(Words(g) == 5 || Words(g) == 6, "greetings line without five or six names", g);
    Require(width >= 587 && width <= 628, "greetings line too narrow or too wide", g);
    names += Words(g);
  }
  // Four lines of six names and three of five make 39, so moving a name between lines is fine
  // while adding or dropping one is not.
  if (names != 39) FailTool("greetings do not name 39 groups");
  // Writing starts only after every text has passed, so a rejected line leaves all three files as
  // they were.
  WriteFileAtomic(folder, "poem.txt", Lines(poem));
  WriteFileAtomic(folder, "credits.txt", Lines(credits));
  WriteFileAtomic(folder, "greetings.txt", Lines(greetings));
  return 0;
}
