// Line-oriented parsing of window definitions.
#include "platform/toolkit/DefinitionText.h"

#include "platform/System.h"

#include <charconv>
#include <optional>

// Turns the text of a window definition into a tree of TDefObject, one line at a time.
// ParseFormDefinition splits the text, keeps the objects still open on a stack and gives each line
// that is neither blank nor a comment to a TLineParser of its own, which reads names, punctuation
// and values from left to right. An 'end' moves the innermost object into its parent, or makes it
// the result when it was the outermost. Malformed input ends here in an EReadError naming source
// and line, so a caller never receives a partial tree.
void DefinitionError(std::string_view source, int line, const std::string& what)
{
    throw EReadError("Window definition " + std::string(source) + ", line " + std::to_string(line) + ": " + what);
}

namespace {

// Plain ASCII ranges keep the locale out of it; bytes of 0x80 and above are never part of a name.
bool IsIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

std::string_view Trim(std::string_view s)
{
    // Cutting '\r' lets text with CRLF line ends parse like text with LF alone.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A cursor over a single line. It holds views, so the text and the source name must outlive it.
// Blanks are skipped before each token, and the cursor never moves back.
class TLineParser {
public:
    TLineParser(std::string_view text, std::string_view source, int line) : s_(text), source_(source), line_(line) {}

    [[noreturn]] void Malformed(const std::string& what) const { DefinitionError(source_, line_, what); }

    void SkipSpace()
    {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool AtEnd()
    {
        SkipSpace();
        return pos_ >= s_.size();
    }
    bool Accept(char c)
    {
        // Leading blanks are consumed even when the character does not match; the character itself
        // only when it does.
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void ExpectChar(char c, const char* what)
    {
        if (!Accept(c))
            Malformed(std::string("expected ") + what);
    }
    // A dotted name such as Font.Height.
    std::string Name(bool dotted)
    {
        SkipSpace();
        const std::size_t start = pos_;
        if (pos_ >= s_.size() || !IsIdentStart(s_[pos_]))
            Malformed("expected a name");
        // A dot belongs to the name only when a letter or underscore follows. "Font.Height" is
        // read whole, while "Font.2" stops after "Font" and leaves the dot to fail the caller's
        // next check.
        while (pos_ < s_.size() && (IsIdentChar(s_[pos_]) || (dotted && s_[pos_] == '.' && pos_ + 1 < s_.size() &&
                                                              IsIdentStart(s_[pos_ + 1]))))
            ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    TDefValue Value()
    {
        SkipSpace();
        if (pos_ >= s_.size())
            Malformed("a value is missing");
        TDefValue v;
        const char c = s_[pos_];
        if (c == '-' || (c >= '0' && c <= '9')) {
            v.Kind = TDefValue::TKind::Integer;
            const char* first = s_.data() + pos_;
            const char* last = s_.data() + s_.size();
            // A lone '-' fails here. "12ab" yields 12, and the rest is rejected by the check for
            // trailing text below.
            auto [end, ec] = std::from_chars(first, last, v.Integer);
            if (ec != std::errc() || end == first)
                Malformed("malformed number");
            // Both limits are allowed values, and both fit a 32-bit int.
            if (v.Integer < -1'000'000'000 || v.Integer > 1'000'000'000)
                Malformed("number out of range");
            pos_ += std::size_t(end - first);
        } else if (c == '\'' || c == '#') {
            v.Kind = TDefValue::TKind::String;
            v.Text = StringValue();
        } else if (c == '[') {
            v.Kind = TDefValue::TKind::Set;
            ++pos_;
            // "[]" is an empty set. Otherwise a name must follow each comma, so "[a,]" is an
            // error. Repeated names are kept.
            if (!Accept(']')) {
                do
                    v.Items.push_back(Name(false));
                while (Accept(','));
                ExpectChar(']', "] to close the set");
            }
        } else if (IsIdentStart(c)) {
            v.Kind = TDefValue::TKind::Identifier;
            v.Text = Name(false);
        } else {
            Malformed(std::string("unexpected character '") + c + "'");
        }
        if (!AtEnd())
            Malformed("unexpected text after the value");
        return v;
    }

private:
    std::string StringValue()
    {
        // Quoted parts and # codes that touch form one run, and '+' joins runs: 'It''s'#33 + ' ok'
        // gives It's! ok. Two quoted parts with only a blank between them end the string after the
        // first, and Value then rejects the second.
        std::string out;
        for (;;) {
            SkipSpace();
            bool any = false;
            while (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) {
                any = true;
                if (s_[pos_] == '#') {
                    ++pos_;
                    const char* first = s_.data() + pos_;
                    unsigned code = 0;
                    // The code is decimal and becomes one byte: #65 appends A, #256 is an error,
                    // and #0 appends a zero byte.
                    auto [end, ec] = std::from_chars(first, s_.data() + s_.size(), code);
                    if (ec != std::errc() || end == first || code > 255)
                        Malformed("malformed character code after #");
                    pos_ += std::size_t(end - first);
                    out.push_back(char(code));
                } else {
                    ++pos_;
                    for (;;) {
                        if (pos_ >= s_.size())
                            Malformed("unterminated string");
                        if (s_[pos_] == '\'') {
                            // The doubled quote must be tested before the closing one. In '''' the
                            // first quote opens, the next two append one quote, and the last
                            // closes.
                            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                                out.push_back('\'');
                                pos_ += 2;
                                continue;
                            }
                            ++pos_;
                            break;
                        }
                        out.push_back(s_[pos_++]);
                    }
                }
            }
            // This also catches a '+' with nothing after it, since a string cannot continue on the
            // next line.
            if (!any)
                Malformed("expected a string");
            if (!Accept('+'))
                return out;
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::string_view source_;
    int line_;
};

} // namespace

TDefObject ParseFormDefinition(std::string_view text, std::string_view source)
{
    // The outermost object is at the bottom and the innermost open one at the back, which receives
    // properties and finished children.
    std::vector<TDefObject> stack;
    std::optional<TDefObject> root;
    int lineNo = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos)
            nl = text.size();
        const std::string_view raw = text.substr(at, nl - at);
        // The position moves on before the `continue` below, or a blank line would be read
        // forever. On the last line it passes the text's size, which ends the loop.
        at = nl + 1;
        ++lineNo;
        const std::string_view line = Trim(raw);
        // Comments take a whole line; "//" after a value is rejected as trailing text.
        if (line.empty() || line.starts_with("//"))
            continue;
        // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative where
        // char is signed.
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                DefinitionError(source, lineNo, "control character in the line");
        TLineParser p(line, source, lineNo);
        if (root)
            p.Malformed("text after the end of the form");
        // "object" and "end" are matched exactly, with case, so no property can have either name.
        const std::string first = p.Name(true);
        if (first == "object") {
            TDefObject obj;
            obj.Line = lineNo;
            obj.Name = p.Name(false);
            p.ExpectChar(':', "':' and a class name after the component's name");
            obj.ClassName = p.Name(false);
            if (!p.AtEnd())
                p.Malformed("unexpected text after the class name");
            // Tested before the push, so eight objects may be open at once, the outermost
            // included, and a ninth is an error.
            if (stack.size() >= 8)
                p.Malformed("components nested too deeply");
            stack.push_back(std::move(obj));
        } else if (first == "end") {
            if (!p.AtEnd())
                p.Malformed("unexpected text after 'end'");
            if (stack.empty())
                p.Malformed("'end' without 'object'");
            TDefObject done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty())
                root = std::move(done);
            else
                stack.back().Children.push_back(std::move(done));
        } else {
            if (stack.empty())
                p.Malformed("a property outside any object");
            p.ExpectChar('=', "'=' after the property name");
            TDefProperty prop;
            // Properties keep the order of the text, and a repeated name is stored again, not
            // replaced.
            prop.Name = first;
            prop.Line = lineNo;
            prop.Value = p.Value();
            stack.back().Properties.push_back(std::move(prop));
        }
        if (nl == text.size())
            break;
    }
    // The error points to the line that opened the innermost unclosed object, not to the end of
    // the text.
    if (!stack.empty())
        DefinitionError(source, stack.back().Line, "object " + stack.back().Name + " has no 'end'");
    if (!root)
        DefinitionError(source, lineNo, "no object defined");
    // The explicit move is needed because the object lives inside the optional; returning *root
    // alone would copy the whole tree.
    return std::move(*root);
}
