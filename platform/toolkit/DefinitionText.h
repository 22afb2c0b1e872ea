// The text of a window definition, parsed into its objects and their properties
// (ComponentKinds.h reads the values for the components they make):
//
//   object Form1: TForm1
//     Caption = 'ZARNO'
//     BorderIcons = [biSystemMenu]
//     OnShow = Button1Click
//     object Image1: TImage
//       Left = -1
//     end
//   end
//
// Values are integers, quoted strings ('it''s', with #NNN for a Windows-1250
// byte, pieces joined by +), identifiers (True, bsSingle, Button1Click) and sets
// ([biSystemMenu]). Lines starting with // are comments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TDefValue {
    enum class TKind { Integer, String, Identifier, Set };
    TKind Kind = TKind::Integer;
    std::int64_t Integer = 0;
    std::string Text;               // String (Windows-1250 bytes) or Identifier
    std::vector<std::string> Items; // Set
};

struct TDefProperty {
    std::string Name;
    TDefValue Value;
    int Line = 0;
};

struct TDefObject {
    std::string Name;
    std::string ClassName;
    int Line = 0;
    std::vector<TDefProperty> Properties;
    std::vector<TDefObject> Children;
};

// Parses a whole definition; a malformed line is an EReadError naming `source` and the line.
TDefObject ParseFormDefinition(std::string_view text, std::string_view source);

// "Window definition TFORM1, line 12: <what>", as an EReadError.
[[noreturn]] void DefinitionError(std::string_view source, int line, const std::string& what);
