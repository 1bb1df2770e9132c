// The checker's rules on base.txt, the complete fixture script, with one change per case: the
// look-ups made the way the installer makes them (prefix searches, whole lines), the structure
// of menus, dialogs and topics, the tables' limits, the settings, and the files on a CD.

#include "scriptcheck/check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scriptcheck/cd_files.h"
#include "scriptcheck/script_text.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = SCRIPTCHECK_FIXTURES;
const fs::path kFixtureCd = SCRIPTCHECK_FIXTURE_CD;

// Replaces the first `from` (every one with `all`); an empty `from` appends `to` to the script.
struct Edit {
  // Must occur in the text as the earlier edits of the same case have left it. Without `all` only
  // the first occurrence changes, so a string that stands in several places needs enough of its
  // surroundings to pick the right one.
  std::string from;
  std::string to;
  // Serves to rename something together with its references, as when "{path}" becomes "{dest}"
  // wherever it is used. It has no effect on an edit that appends.
  bool all = false;
};

// The text comes in by value, so the caller's copy of the script stays unchanged for the next
// case. The edits apply one after the other, each to the result of the one before.
std::string edited(std::string text, const std::vector<Edit>& edits) {
  for (const Edit& e : edits) {
    if (e.from.empty()) {
      text += e.to;
      continue;
    }
    const std::size_t at = text.find(e.from);
    EXPECT_NE(at, std::string::npos) << "not in base.txt: " << e.from;
    // EXPECT_NE only records the failure and goes on, so this skip is needed: replace with a
    // position of npos throws, which would end the test before the remaining cases ran.
    if (at == std::string::npos) continue;
    if (!e.all) {
      text.replace(at, e.from.size(), e.to);
      continue;
    }
    // The search goes on behind the inserted text, not at p. Otherwise a replacement that contains
    // what it replaces, such as "aa" for "a", would be found again and the loop would not end.
    for (std::size_t p = at; p != std::string::npos; p = text.find(e.from, p + e.to.size())) {
      text.replace(p, e.from.size(), e.to);
    }
  }
  return text;
}

// Joins what the callback returns for 0 to count - 1. It adds no line ends, so the callback must
// supply them. A count of 98 gives the numbers 0 to 97.
std::string repeated(int count, const std::function<std::string(int)>& line) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line(i);
  return out;
}

// The findings of a check, each as printed, with the CD's root written {cd}.
std::vector<std::string> check(const std::string& script, const scriptcheck::CdFiles* cd) {
  // One collection takes the findings of the line splitting and of the rules, so that a fault in
  // the form of a line and one in its content are sorted and compared together.
  scriptcheck::Findings findings;
  const std::vector<uint8_t> bytes(script.begin(), script.end());
  // base.txt has LF line ends, and kLf keeps them from becoming a finding themselves. The name
  // "s.txt" passed here and below is what the expected findings begin with.
  const auto rows = scriptcheck::splitLines(bytes, scriptcheck::LineEnds::kLf,
                                            scriptcheck::TextKind::kScript, "s.txt", findings);
  scriptcheck::checkScript(rows, "s.txt", cd, findings);
  std::vector<std::string> out;
  for (const auto& f : findings.sorted()) {
    std::string line = scriptcheck::formatFinding(f);
    // The root of a scratch copy is not known when the expected text is written, so a fixed mark
    // takes its place. Without a CD there is no root to replace.
    if (cd != nullptr) {
      // The root can stand in a finding more than once, as the file's name and inside the message.
      // Searching again from the front ends because the mark "{cd}" does not contain the
      // directory's path.
      for (std::size_t p = line.find(cd->root()); p != std::string::npos;
           p = line.find(cd->root())) {
        line.replace(p, cd->root().size(), "{cd}");
      }
    }
    out.push_back(line);
  }
  return out;
}

// Reads the file at the first call and keeps it for the whole run. The reference stays valid, and
// since it is const, a test cannot spoil the text for the tests after it.
const std::string& base() {
  static const std::string text = tooltest::slurp(kFixtures / "base.txt");
  return text;
}

// One change to the script with what it must lead to. The name is shown when the case fails, since
// the cases of a table share a single comparison.
struct Case {
  const char* name;
  std::vector<Edit> edits;
  // Complete and in the order in which check returns them. An empty list says that the edited
  // script must still give no finding at all.
  std::vector<std::string> findings;
};

// Passes no CD, so these cases test only what the script itself can show; whether a file it names
// exists plays no part. A failed case does not stop the ones after it.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(edited(base(), c.edits), nullptr), c.findings);
  }
}

// The ground the other tests stand on: if base.txt had a finding of its own, it would turn up in
// their lists too. It is checked without a CD and then with one, because the CD brings in further
// rules.
TEST(CheckScript, TheCompleteScriptHasNoFinding) {
  EXPECT_EQ(check(base(), nullptr), std::vector<std::string>{});
  // The letter is the drive the CD counts as, so a path in the script that begins with "D:\" is
  // looked for below this directory.
  auto cd = scriptcheck::CdFiles::open(kFixtureCd.string(), 'D');
  // Must come before the dereference below, which needs a value; ASSERT leaves the test here when
  // opening failed.
  ASSERT_TRUE(cd.ok()) << cd.error().message;
  EXPECT_EQ(check(base(), &*cd), std::vector<std::string>{});
}

// Menus and topics are found by the first header line that begins with the marker and the name,
// dialogs by the whole line. So "type" finds the menu "types", while the header "#dialog quits"
// does not serve for "quit". A prefix match is a warning when no exact name exists, but an error
// when it hides a menu of the exact name further down.
TEST(CheckScript, LooksUpMenusTopicsAndDialogsAsTheInstallerDoes) {
  expectCases({
      {"an earlier header that begins with the name is opened instead",
       {{"\n#menu types\n", "\n#menu typesold\nOld^:RETURN\n#endmenu\n#menu types\n"}},
       {"s.txt:76: error: MENU opens the menu \"types\" of line 85, but the installer finds menu "
        "\"typesold\" at line 82 first: its header begins with \"#menu types\""}},
      {"a prefix of a menu's name opens that menu",
       {{":MENU types", ":MENU type"}},
       {"s.txt:76: warning: there is no menu \"type\": the installer takes menu \"types\" at line "
        "82, whose header begins with \"#menu type\""}},
      {"topics are found by prefix too",
       {{"#text MainTopic", "#text MainTopics"}},
       {"s.txt:60: warning: there is no text topic \"MainTopic\": the installer takes text topic "
        "\"MainTopics\" at line 69, whose header begins with \"#text MainTopic\""}},
      {"no main menu",
       {{"#menu main MainTopic", "#menu start MainTopic"}},
       {"s.txt: error: the installer starts with the menu \"main\", which does not exist: the "
        "installer stops there"}},
      {"dialogs are whole lines: a blank after the name hides it",
       {{"#dialog setupDone\n", "#dialog setupDone \n"}},
       {"s.txt:78: error: after the set-up program BEGIN shows the dialog \"setupDone\", which "
        "does not exist: nothing is shown (the header at line 202 has blanks after the name)",
        "s.txt:202: warning: the dialog header has blanks after the name \"setupDone \": the "
        "installer compares whole lines, so only a name with those blanks finds it"}},
      {"RETURN in the main menu asks the quit question",
       {{"ask first:QUIT\n", "ask first:RETURN\n"}, {"#dialog quit\n", "#dialog quits\n"}},
       {"s.txt:66: error: RETURN in the main menu asks with the dialog \"quit\", which does not "
        "exist: the user cannot quit that way"}},
      {"RETURN in a sub-menu does not; Esc while copying does",
       {{"ask first:QUIT\n", "ask first:QUIT_NOW\n"}, {"#dialog quit\n", "#dialog quits\n"}},
       {"s.txt:78: error: on Esc during copying BEGIN asks with the dialog \"quit\", which does "
        "not exist: Esc cannot stop the installation"}},
      {"without the first scanning dialog the search starts unasked",
       {{"#dialog scanningDialog1\n", "#dialog scanDialog1\n"}},
       {"s.txt:78: error: BEGIN asks with the dialog \"scanningDialog1\", which does not exist: "
        "the installer then searches the disks without asking"}},
      {"the guard lock needs the variable path",
       {{"#set path=", "#set dest="}, {"type path", "type dest", true}, {"{path}", "{dest}", true}},
       {"s.txt:64: error: GUARDON finds the game's directory in the variable \"path\", but no "
        "\"#set\" line makes it"}},
      {"a dialog only a set-up program needs is not needed with nosound",
       {{"SETUP.EXE done setupAsk setupDone", "nosound done"}},
       {}},
      {"a variable no \"#set\" line makes changes nothing",
       {{"Small^:SET_RETURN type small", "Small^:SET_RETURN typ small"}},
       {"s.txt:84: warning: SET_RETURN changes the variable \"typ\", which no \"#set\" line "
        "makes: it changes nothing"}},
      {"texts name variables in braces",
       {{"Type - {type}", "Type - {kind}"}},
       {"s.txt:76: warning: there is no variable \"kind\": the installer drops the \"{\" and "
        "shows \"kind}\""}},
      {"a brace that is not closed",
       {{"Type - {type}", "Type - {type"}},
       {"s.txt:76: warning: \"{\" without \"}\": the installer drops the \"{\" and shows "
        "\"type\" after it"}},
      {"every brace after an unclosed one is dropped as well",
       {{"Type - {type}", "Type - {ty{pe"}},
       {"s.txt:76: warning: \"{\" without \"}\": the installer drops the \"{\" and shows "
        "\"type\" after it"}},
      {"the last brace before a closing one starts the reference",
       {{"Type - {type}", "Type - {x{type}"}},
       {}},
  });
}

// The first ":" of an item ends its displayed part, so in "Quit: now^ask first:QUIT" the command
// would start at " now". A missing ":" and an empty command are separate findings. Surplus words
// after a command are only a warning, because the command still runs without them.
TEST(CheckScript, MenuItemsAndTheirCommands) {
  expectCases({
      {"a colon in the displayed text",
       {{"Quit^ask first:QUIT", "Quit: now^ask first:QUIT"}},
       {"s.txt:66: error: the displayed text holds a \":\": the command starts after the first "
        "\":\""}},
      {"no colon",
       {{"Back^:RETURN", "Back^RETURN"}},
       {"s.txt:79: error: the menu item has no \":\" before its command"}},
      {"no command",
       {{"Back^:RETURN", "Back^:"}},
       {"s.txt:79: error: the menu item has no command after its \":\""}},
      {"words a command does not read",
       {{"ask first:QUIT\n", "ask first:QUIT now\n"}},
       {"s.txt:66: warning: QUIT takes no arguments: \"now\" and what follows are not read"}},
      {"BEGIN with a set-up program needs its two dialogs",
       {{"done setupAsk setupDone", "done"}},
       {"s.txt:78: error: BEGIN needs the dialog that asks whether to run the set-up program as "
        "its fifth argument",
        "s.txt:78: error: BEGIN needs the dialog shown after the set-up program as its sixth "
        "argument"}},
      {"an argument longer than 39 characters",
       {{"Small^:SET_RETURN type small\n",
         "Small^:SET_RETURN type small\nOther^:SET_RETURN cdgame " + std::string(40, 'g') + "\n"}},
       {"s.txt:85: error: the argument \"" + std::string(40, 'g') +
        "\" is 40 characters long; the installer keeps the first 39"}},
      {"a value that is no install type",
       {{"Small^:SET_RETURN type small", "Small^:SET_RETURN type tiny"}},
       {"s.txt:84: error: SET_RETURN gives the install-type variable \"type\" the value \"tiny\", "
        "which is no install type"}},
      {"a menu without items",
       {{"#menu types\nComplete^:SET_RETURN type full\nSmall^:SET_RETURN type small\n",
         "#menu types\n"}},
       {"s.txt:82: error: menu \"types\" has no items: it cannot be left"}},
      {"a menu that runs to the end of the script",
       {{"", "#menu extra\nX^:RETURN\n"}},
       {"s.txt:214: error: menu \"extra\" has no \"#endmenu\" line"}},
      {"a closing line that closes nothing",
       {{"", "#endmenu\n"}},
       {"s.txt:214: warning: \"#endmenu\" closes no menu: none is open here"}},
  });
}

TEST(CheckScript, DialogBlocksAndTextTopics) {
  expectCases({
      {"a colour above 255",
       {{"#C 001 Do", "#C 300 Do"}},
       {"s.txt:111: error: the colour 300 is not a palette index (0 to 255)"}},
      {"a button line without its blank",
       {{"#B Yes 1\n#B No 0\n#enddialog\n\n#dialog error",
         "#BYes 1\n#B No 0\n#enddialog\n\n#dialog error"}},
       {"s.txt:112: error: a button line is \"#B\", a blank, the label, a blank and the code "
        "digit: the installer skips the third character and reads the label from the fourth"}},
      {"an empty label",
       {{"#B Yes 1\n#B No 0\n#enddialog\n\n#dialog error",
         "#B  1\n#B No 0\n#enddialog\n\n#dialog error"}},
       {"s.txt:112: error: the button line has no label after \"#B \""}},
      {"a code that is not a digit",
       {{"#B Yes 1\n#B No 0\n#enddialog\n\n#dialog error",
         "#b Yes x\n#B No 0\n#enddialog\n\n#dialog error"}},
       {"s.txt:112: error: the button code \"x\" of \"Yes\" is not a digit: the installer reads 0, "
        "the same as Esc"}},
      {"a dialog without buttons",
       {{"Sound is set up.\n#B OK 1\n", "Sound is set up.\n"}},
       {"s.txt:202: warning: the dialog \"setupDone\" has no buttons: it can only be left with "
        "Esc"}},
      {"a dialog without its top row",
       {{"#dialog setupDone\n88\n", "#dialog setupDone\n"}},
       {"s.txt:203: error: the line after the header of dialog \"setupDone\" must hold the "
        "dialog's top row (a number)"}},
      {"a coloured line is not substituted",
       {{"#C 002 All done.", "#C 002 All done in {path}."}},
       {"s.txt:210: warning: a coloured line is shown without variable substitution: its "
        "\"{...}\" stands as written"}},
      {"a page without its colour line",
       {{"<NEXT>\n40\n1\nNearly there", "<NEXT>\n40\nNearly there"}},
       {"s.txt:93: error: the second line after \"<NEXT>\" must hold the colour of its text (a "
        "palette index)"}},
      {"a page break right before the end",
       {{"<NEXT>\n40\n1\nNearly there\n#endtext", "<NEXT>\n#endtext"}},
       {"s.txt:91: error: the line after \"<NEXT>\" must hold the y of the page's first text line "
        "(a number)"}},
      {"a topic colour above 255",
       {{"#text MainTopic\n62\n3\n", "#text MainTopic\n62\n300\n"}},
       {"s.txt:71: error: the colour 300 of text topic \"MainTopic\" is not a palette index (0 to "
        "255)"}},
      {"DOSText is printed as it stands and needs no numbers",
       {{"", "#text DOSText\nThank you for installing Tarnix.\n#endtext\n"}},
       {}},
      {"page breaks of other topics slow the installation's pages",
       {{"Mouse or arrow keys, then Enter\n",
         "Mouse or arrow keys, then Enter\n<NEXT>\n62\n3\nPage two\n"}},
       {"s.txt:73: warning: \"<NEXT>\" lines outside the text topic \"InstallText\" count among "
        "its pages: the installation turns its pages more slowly and may not reach the last"}},
  });
}

// base.txt has three "#set" lines and two "#type" lines, so 98 and 99 more make 101 of each. The
// finding stands on the line that passes the limit: 214 + 97 = 311 for the variables and 214 + 98
// = 312 for the types. Names and values hold 79 characters, so 80 is the shortest that fails.
TEST(CheckScript, VariablesInstallTypesAndTheirLimits) {
  expectCases({
      {"101 variables",
       {{"", repeated(98, [](int i) { return "#set v" + std::to_string(i) + "=x\n"; })}},
       {"s.txt:311: error: more than 100 variables (\"#set\" lines): the installer stops here"}},
      {"101 install types",
       {{"",
         repeated(99, [](int i) { return "#type t" + std::to_string(i) + " :T :t.lst :1\n"; })}},
       {"s.txt:312: error: more than 100 install types (\"#type\" lines): the installer stops "
        "here"}},
      {"a variable name of 80 characters",
       {{"", "#set " + std::string(80, 'v') + "=x\n"}},
       {"s.txt:214: error: the variable name is 80 characters long; the installer keeps the first "
        "79"}},
      {"a value of 80 characters",
       {{"", "#set long=" + std::string(80, 'x') + "\n"}},
       {"s.txt:214: error: the value of variable \"long\" is 80 characters long; the installer "
        "keeps the first 79"}},
      {"a variable set twice",
       {{"", "#set type=small\n"}},
       {"s.txt:214: warning: the variable \"type\" is set again; the installer uses the first, at "
        "line 49"}},
      {"a \"#set\" line without \"=\"",
       {{"", "#set lonely\n"}},
       {"s.txt:214: warning: the \"#set\" line has no \"=\": the variable \"lonely\" gets an empty "
        "value"}},
      {"a name of blanks only",
       {{"", "#set  =x\n"}},
       {"s.txt:214: error: the \"#set\" line has no variable name before its \"=\""}},
      {"a blank around a variable's name",
       {{"", "#set spare =x\n"}},
       {"s.txt:214: warning: the variable name \"spare \" has blanks around it, which are part of "
        "the name: items that name \"spare\" do not find it"}},
      {"a marker without its blank",
       {{"", "#typesmall :x :y :1\n"}},
       {"s.txt:214: warning: \"#type\" needs a blank after it: the installer does not read this "
        "line as one"}},
      {"an install type defined twice",
       {{"", "#type full :Again :FULL.LST :3\n"}},
       {"s.txt:214: warning: the install type \"full\" is defined again; the installer uses the "
        "first, at line 51"}},
      {"a menu defined twice",
       {{"", "#menu types\nX^:RETURN\n#endmenu\n"}},
       {"s.txt:214: warning: the menu \"types\" is defined again; the installer opens the first, "
        "at line 82"}},
      {"a dialog defined twice",
       {{"", "#dialog quit\n88\n#B OK 1\n#enddialog\n"}},
       {"s.txt:214: warning: the dialog \"quit\" is defined again; the installer shows the first, "
        "at line 109"}},
      {"introducers that are letters eat the fields' first characters",
       {{"#type small :Small :SMALL.LST :1", "#type small Small SMALL.LST :1"}},
       {"s.txt:52: warning: the title of install type \"small\" is read as \"mall\": its first "
        "character \"S\" is taken for the introducer, which is not part of the field",
        "s.txt:52: warning: the list file of install type \"small\" is read as \"MALL.LST\": its "
        "first character \"S\" is taken for the introducer, which is not part of the field"}},
      {"a size that is no number",
       {{"#type small :Small :SMALL.LST :1", "#type small :Small :SMALL.LST :one"}},
       {"s.txt:52: error: the size \"one\" of install type \"small\" is not a number of "
        "megabytes"}},
      {"no install types for INSTALLPATH and BEGIN",
       {{"#type full :Complete :FULL.LST :2\n#type small :Small :SMALL.LST :1\n", ""}},
       {"s.txt:75: error: INSTALLPATH needs install types, and the script has no \"#type\" "
        "line"}},
      {"the install type before a choice",
       {{"#set type=full", "#set type="}},
       {"s.txt:49: warning: the install-type variable \"type\" starts as \"\", which is no install "
        "type: an installation before a choice has none"}},
      {"an install path without a drive",
       {{"#set path=C:\\TARNIX", "#set path=TARNIX"}},
       {"s.txt:48: warning: the install path \"TARNIX\" of variable \"path\" does not begin with a "
        "drive, such as C:\\TARNIX: the space check and the settings file need one"}},
  });
}

// A setting is found by a line that begins with its key, wherever in the script that line stands,
// so a line of a topic can supply the value. Upper and lower case do not matter, but the blanks
// before the "=" belong to the key. Blanks after the "=" are allowed before a number.
TEST(CheckScript, InstallerSettings) {
  expectCases({
      {"a key only inside a topic",
       {{"Passive  =3\n", ""},
        {"Type the password\n", "Type the password\nPassive  =3 is the colour of the items\n"}},
       {"s.txt:106: warning: the setting \"Passive  =\" is only in text topic \"guardOffText2\": "
        "the installer reads its value from this line"}},
      {"settings of a command the menus do not use are not needed",
       {{"Read the notes^:VIEW README.TXT\n", ""},
        {"BoxXStart=40\nBoxXEnd  =280\nBoxYStart=46\nBoxYEnd  =126\nDownXPos =60\n"
         "DownYPos =182\nUpXPos   =136\nUpYPos   =182\n",
         ""}},
       {}},
      {"a separator that is no character",
       {{"Seperator=61", "Seperator=0"}},
       {"s.txt:43: error: the setting \"Seperator=\" has the value 0, which is not a character "
        "code (1 to 255)"}},
      {"a colour above 255",
       {{"Active   =2", "Active   =300"}},
       {"s.txt:11: error: the setting \"Active   =\" has the value 300, which is not a palette "
        "index (0 to 255)"}},
      {"a number that is no number",
       {{"midx     =160", "midx     =centre"}},
       {"s.txt:8: error: the setting \"midx     =\" has the value \"centre\", which is not a "
        "number: the installer reads 0"}},
      {"a number with blanks before it", {{"midx     =160", "midx     =  160"}}, {}},
      {"a key in capitals is the key", {{"midx     =160", "MIDX     =160"}}, {}},
      {"a format may hold a percent sign", {{"Line4=Choose the drive", "Line4=100%% sure"}}, {}},
      {"a setting the settings file needs",
       {{"Seperator=61\n", ""}},
       {"s.txt: error: the setting \"Seperator=\" is missing: the installer stops when it reads "
        "or writes its settings file without it"}},
      {"a setting GUARDON needs, at the item that needs it",
       {{"GuardFile=GUARD.DAT\n", ""}},
       {"s.txt:63: error: GUARDON needs the setting \"GuardFile=\", which is missing: the "
        "installer stops there"}},
  });
}

// The CD cases start from a copy of the fixture CD that each case may change.
struct CdCase {
  const char* name;
  std::vector<Edit> edits;
  // Gets the root of the copied CD, not the fixture itself. It is empty (nullptr) in cases that
  // change only the script.
  std::function<void(const fs::path& cd)> change;
  std::vector<std::string> findings;
};

// Adds nothing to the text, so each case decides on its line ends itself; several cases depend on
// CR LF, LF alone or none at the end.
void writeText(const fs::path& path, const std::string& text) {
  tooltest::writeBytes(path.string(), std::vector<uint8_t>(text.begin(), text.end()));
}

// Findings can concern the script or a file on the CD, and the expected lists name the script's
// first. Following the script to its file lists is part of the check: a fault in FULL.LST or
// SMALL.LST is reported with that file's own line number.
TEST(CheckScript, FilesOnTheCd) {
  // One missing file can show in several places: without SETUP.EXE the EXEC item, the pattern in
  // FULL.LST and the name in SMALL.LST each have a finding. A wrong data directory is reported
  // once, without a finding for each file in it. The pointer image has no setting of its own, so
  // it is reported on the line of the data directory. Paths on another drive, such as C:\GAME, are
  // not looked up.
  const CdCase cases[] = {
      {"an archive a file list names is missing",
       {},
       [](const fs::path& cd) { fs::remove(cd / "DATA" / "TARNIX.ARC"); },
       {"{cd}/INSTALL/FULL.LST:2: error: the data archive \"DATA\\TARNIX.ARC\" is not on the CD: "
        "the installer stops with \"DOS: File not found\""}},
      {"archive lines whose member pattern selects no member",
       {},
       [](const fs::path& cd) {
         // Three ways to select nothing: a pattern that fits no member, a directory with no such
         // member, and a directory the archive does not have. A pattern without a directory is
         // looked up in ".", which is how the first finding names it.
         writeText(cd / "INSTALL" / "SMALL.LST",
                   "#DATA\\TARNIX.ARC *.DOC\r\n"
                   "#DATA\\TARNIX.ARC MAPS\\LEVEL2.MAP\r\n"
                   "#DATA\\TARNIX.ARC LEVELS\\*.*\r\n");
       },
       {"{cd}/INSTALL/SMALL.LST:1: warning: no member of directory \".\" of the data archive "
        "\"DATA\\TARNIX.ARC\" matches \"*.DOC\": the line installs nothing",
        "{cd}/INSTALL/SMALL.LST:2: warning: no member of directory \"MAPS\" of the data archive "
        "\"DATA\\TARNIX.ARC\" matches \"LEVEL2.MAP\": the line installs nothing",
        "{cd}/INSTALL/SMALL.LST:3: warning: the data archive \"DATA\\TARNIX.ARC\" has no "
        "directory \"LEVELS\": the line installs nothing"}},
      {"archive lines that select members as the installer matches them",
       {},
       [](const fs::path& cd) {
         // Each line must select at least one member, or it would have a finding. They cover lower
         // and upper case, several blanks before the pattern, a directory with a wildcard, and a
         // name without an extension.
         writeText(cd / "INSTALL" / "SMALL.LST",
                   "#DATA\\TARNIX.ARC intro.t\r\n"
                   "#DATA\\TARNIX.ARC   maps\\L*.M\r\n"
                   "#DATA\\TARNIX.ARC INTRO\r\n");
       },
       {}},
      {"a file in place of a data archive",
       {},
       [](const fs::path& cd) { writeText(cd / "DATA" / "TARNIX.ARC", "not an archive\r\n"); },
       {"{cd}/INSTALL/FULL.LST:2: error: the data archive cannot be read (DATA\\TARNIX.ARC: the "
        "entry table is not a whole number of 25-byte entries): the installer stops there"}},
      {"plain lines that match no file",
       {},
       [](const fs::path& cd) { fs::remove(cd / "GAME" / "SETUP.EXE"); },
       {"s.txt:62: warning: EXEC starts \"GAME\\SETUP.EXE\", which is not on the CD: the "
        "installer shows the dialog \"information\" instead",
        "{cd}/INSTALL/FULL.LST:1: warning: no file on the CD matches \"GAME\\*.*\": the line "
        "copies nothing",
        "{cd}/INSTALL/SMALL.LST:1: warning: no file on the CD matches \"GAME\\SETUP.EXE\": the "
        "line copies nothing"}},
      {"a file list's last line without its line end",
       {},
       [](const fs::path& cd) { writeText(cd / "INSTALL" / "SMALL.LST", "GAME\\SETUP.EXE"); },
       {"{cd}/INSTALL/SMALL.LST:1: warning: the last line has no line end: the installer takes "
        "its last character for one and drops it",
        "{cd}/INSTALL/SMALL.LST:1: warning: no file on the CD matches \"GAME\\SETUP.EX\": the "
        "line copies nothing"}},
      {"151 excluded names",
       {},
       [](const fs::path& cd) {
         writeText(cd / "INSTALL" / "SMALL.LST",
                   repeated(151, [](int i) { return "!X" + std::to_string(i) + ".DAT\n"; }));
       },
       {"{cd}/INSTALL/SMALL.LST:151: error: more than 150 names on \"!\" lines: the installer "
        "keeps the first 150"}},
      {"the font of another number",
       {{"Font     =1", "Font     =2"}},
       nullptr,
       {"s.txt:7: error: the font file \"INSTALL\\font0002.fnt\" is not on the CD: the installer "
        "stops at start-up"}},
      {"the palette",
       {{"TARNIX.PAL", "OTHER.PAL"}},
       nullptr,
       {"s.txt:5: error: the palette file \"INSTALL\\OTHER.PAL\" is not on the CD: the installer "
        "stops at start-up"}},
      {"the pointer image",
       {},
       [](const fs::path& cd) { fs::remove(cd / "INSTALL" / "pointer.img"); },
       {"s.txt:4: error: the pointer image \"INSTALL\\pointer.img\" is not on the CD: the "
        "installer stops at start-up"}},
      {"the data directory",
       {{"datafiles=INSTALL\\", "datafiles=INSTAL\\"}},
       nullptr,
       {"s.txt:4: error: the data directory \"INSTAL\\\" is not on the CD ({cd})"}},
      {"a viewer file with a line too long",
       {},
       [](const fs::path& cd) { writeText(cd / "README.TXT", std::string(170, 'r') + "\r\n"); },
       {"{cd}/README.TXT:1: error: the line has 170 characters; the installer stops at a line of "
        "more than 158"}},
      {"a viewer file with LF line ends",
       {},
       [](const fs::path& cd) { writeText(cd / "README.TXT", "one\ntwo\n"); },
       {"{cd}/README.TXT: error: the lines end in LF alone: the installer needs CR LF and reads "
        "this whole file as one line"}},
      {"a program on the CD drive by its letter",
       {{"#set cdgame=GAME", "#set cdgame=D:\\SOUND"}},
       nullptr,
       {"s.txt:62: warning: EXEC starts \"D:\\SOUND\\SETUP.EXE\", which is not on the CD: the "
        "installer shows the dialog \"information\" instead"}},
      {"a program on another drive is not looked for",
       {{"#set cdgame=GAME", "#set cdgame=C:\\GAME"}},
       nullptr,
       {}},
      {"names are looked up ignoring case",
       {{"EXEC cdgame SETUP.EXE", "EXEC cdgame setup.exe"}, {"VIEW README.TXT", "VIEW readme.txt"}},
       nullptr,
       {}},
      {"a data directory given with the CD's letter",
       {{"datafiles=INSTALL\\", "datafiles=D:\\INSTALL\\"}},
       nullptr,
       {}},
  };
  for (const CdCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, so that a file one case removes or overwrites is still there for
    // the next, and the fixture CD itself is never changed.
    tooltest::ScratchDir scratch("scriptcheck-cd");
    const fs::path cdDir = scratch.path() / "cd";
    fs::copy(kFixtureCd, cdDir, fs::copy_options::recursive);
    // Calling an empty std::function throws, so the cases with nullptr must be left out here.
    if (c.change) c.change(cdDir);
    // Opened after the change, so that what the checker finds on the CD is the changed copy and
    // not the state before it.
    auto cd = scriptcheck::CdFiles::open(cdDir.string(), 'D');
    // A copy that cannot be opened ends the whole test, including the cases still to come, because
    // the next line needs the value.
    ASSERT_TRUE(cd.ok()) << cd.error().message;
    EXPECT_EQ(check(edited(base(), c.edits), &*cd), c.findings);
  }
}

}  // namespace
