// The operations that the run-time system's argument and bound errors name:
// the operation that first used the value of the wrong kind, as the system
// reports it ("Ошибка аргумента" with the operation "LEN"). One place, so a
// wrapper and the code below it name an operation alike.
#pragma once

#include <string_view>

namespace quern::op {

// Operators of the language.
inline constexpr std::string_view kAdd = "+";              // adding numbers, joining texts, offsetting a position
inline constexpr std::string_view kSubtract = "-";         // subtracting numbers, a rectangle's size from its corners
inline constexpr std::string_view kMultiply = "*";         // multiplying numbers
inline constexpr std::string_view kDivide = "/";           // dividing numbers (a percentage)
inline constexpr std::string_view kEquals = "=";           // comparison of two values, a text with its beginning
inline constexpr std::string_view kExactEquals = "==";     // exact comparison of two values
inline constexpr std::string_view kNotEquals = "!=";       // the opposite of "="
inline constexpr std::string_view kLess = "<";             // ordering numbers, dates or texts
inline constexpr std::string_view kGreater = ">";          // ordering numbers, dates or texts
inline constexpr std::string_view kLessOrEqual = "<=";     // a loop's bound compared with its counter
inline constexpr std::string_view kGreaterOrEqual = ">=";  // a key code compared with a range
inline constexpr std::string_view kAnd = ".AND.";          // both of two logicals
inline constexpr std::string_view kOr = ".OR.";            // either of two logicals
inline constexpr std::string_view kNot = ".NOT.";          // the opposite of a logical
inline constexpr std::string_view kIndex = "[]";           // an element of a list, by number
inline constexpr std::string_view kSayAt = "@";            // @ row, col SAY: writing at a position
inline constexpr std::string_view kSay = "SAY";            // @ ... SAY of a form field: its value at its place
inline constexpr std::string_view kPrompt = "@...PROMPT";  // @ row, col PROMPT: a light-bar prompt

// Built-in functions and commands of the system that the routines go through.
inline constexpr std::string_view kAllTrim = "ALLTRIM";    // a text without its outer blanks
inline constexpr std::string_view kArray = "ARRAY";        // a list made of a length
inline constexpr std::string_view kAt = "AT";              // the position of a text in another
inline constexpr std::string_view kDevOut = "DEVOUT";      // writing a value at the cursor
inline constexpr std::string_view kDtoc = "DTOC";          // a date as text
inline constexpr std::string_view kEval = "EVAL";          // calling a code block or routine given as a value
inline constexpr std::string_view kGet = "GET";            // the field entry of a variable
inline constexpr std::string_view kIf = "IF";              // a condition of IF ... ENDIF
inline constexpr std::string_view kIif = "IIF";            // a condition of IIF()
inline constexpr std::string_view kInkey = "INKEY";        // waiting for a key, and a key code
inline constexpr std::string_view kInt = "INT";            // a number cut to a whole one
inline constexpr std::string_view kLen = "LEN";            // the length of a text or a list
inline constexpr std::string_view kMemoEdit = "MEMOEDIT";  // the editor of a long text
inline constexpr std::string_view kMlCount = "MLCOUNT";    // the lines of a word-wrapped text
inline constexpr std::string_view kPadC = "PADC";          // a text centred in a width
inline constexpr std::string_view kSetColor = "SETCOLOR";  // a colour setting
inline constexpr std::string_view kSetPos = "SETPOS";      // moving the cursor to a position
inline constexpr std::string_view kStod = "STOD";          // a date of a text of eight digits
inline constexpr std::string_view kStr = "STR";            // a number as text
inline constexpr std::string_view kStuff = "STUFF";        // a text with part of it replaced
inline constexpr std::string_view kSubstr = "SUBSTR";      // part of a text
inline constexpr std::string_view kUpper = "UPPER";        // a text in capitals
inline constexpr std::string_view kValid = "VALID";        // the check of a field's new value

// Variables read as the operation that uses them.
inline constexpr std::string_view kBrowseVariable = "B";     // the browse view a menu keeps in B
inline constexpr std::string_view kMonthes = "MONTHES";      // the list of month names
inline constexpr std::string_view kMonthName = "MONTHES[]";  // one month's name in it

// The system's own routines, named when an argument fails inside them.
inline constexpr std::string_view kBrowseMenu = "BROWSEMENU";  // the key loop of a browse menu
inline constexpr std::string_view kConfig = "CONFIG";          // reading a configuration file
inline constexpr std::string_view kDivStr = "DIVSTR";          // splitting a text into lines
inline constexpr std::string_view kDivStr2 = "DIVSTR2";        // splitting a text into a number of lines
inline constexpr std::string_view kFclose = "FCLOSE";          // closing a file handle
inline constexpr std::string_view kFileList = "FILELIST";      // the names of files matching a mask
inline constexpr std::string_view kFopen = "FOPEN";            // opening a file
inline constexpr std::string_view kFreadln = "FREADLN";        // reading lines of a file
inline constexpr std::string_view kFwriteln = "FWRITELN";      // writing a line to a file
inline constexpr std::string_view kGallery = "GALLERY";        // the gallery's key routine
inline constexpr std::string_view kGetFile = "GETFILE";        // choosing a file from a menu
inline constexpr std::string_view kIsNumeric = "ISNUMERIC";    // whether a text is a number
inline constexpr std::string_view kReadMenuOl = "READMENUOL";  // a framed menu run by the choice list
inline constexpr std::string_view kSayAtRoutine = "SAYAT";     // writing a value at a position
inline constexpr std::string_view kSayBaseLen = "SAYBASELEN";  // a line of the packing report
inline constexpr std::string_view kSetPublic = "SETPUBLIC";    // the run's settings
inline constexpr std::string_view kTextView = "TEXTVIEW";      // a text file in a window
inline constexpr std::string_view kTone = "TONE";              // sounding a tone
inline constexpr std::string_view kTview = "TVIEW";            // the fast text viewer
inline constexpr std::string_view kViewText = "VIEWTEXT";      // a text file through the memo viewer
inline constexpr std::string_view kWarning = "WARNING";        // a box with a message and answers

}  // namespace quern::op
