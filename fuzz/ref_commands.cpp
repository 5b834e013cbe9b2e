/*
 * Runs the text of a command file against a model machine and collects the console text and flags
 * that come of it. Lines cuts the text up, Tokens cuts a line into upper-case words, and Reader
 * picks the effect from a letter of the first word and applies it to the machine's memory, vector
 * slots or address lists. Errors add their messages in the order they are met and do not end the
 * run. A load name that leads outside or to the listing does.
 */
#include "ref_commands.h"

#include <algorithm>
#include <vector>

namespace dadaze::fuzz {

namespace {

constexpr std::size_t kLineLimit = 128;
constexpr std::size_t kTokenLimit = 80;

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

// The lines as the reader must see them: nothing from a Ctrl-Z on; a CR
// ends a line and takes one LF right after it, an LF on its own ends one
// too; a line keeps 128 characters.
std::vector<std::string_view> Lines(std::string_view text) {
    text = text.substr(0, text.find('\x1A'));
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // Without a line end left, find_first_of gives npos and min turns it into the end of the
        // text, so a last line that is not ended still counts.
        const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        // The cut affects the stored line alone: `at` still moves to the true end, so the excess
        // does not turn up as a further line. Empty lines are stored too, which keeps the line
        // numbers in messages right.
        lines.push_back(text.substr(at, std::min(end - at, kLineLimit)));
        at = end;
        if (at < text.size()) {
            const bool carriageReturn = text[at] == '\r';
            ++at;
            if (carriageReturn && at < text.size() && text[at] == '\n') {
                ++at;
            }
        }
    }
    return lines;
}

struct Tokens {
    std::string_view line;
    std::size_t at = 0;

    // Separators are skipped after a token and not before it, so a line that starts with a blank
    // gives an empty first token; later on, an empty token means the end of the line. Characters
    // past the 80th are read and dropped.
    std::string Next() {
        std::string token;
        for (; at < line.size() && !IsSeparator(line[at]); ++at) {
            const char c = line[at];
            if (token.size() < kTokenLimit) {
                token.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
            }
        }
        while (at < line.size() && IsSeparator(line[at])) {
            ++at;
        }
        return token;
    }
};

bool GoodAddress(const std::string& token, std::uint16_t& address) {
    if (token.empty() || token.size() > 4) {
        return false;
    }
    unsigned value = 0;
    for (char c : token) {
        const char upper = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper >= '0' && upper <= '9') {
            value = value * 16 + static_cast<unsigned>(upper - '0');
        } else if (upper >= 'A' && upper <= 'F') {
            value = value * 16 + static_cast<unsigned>(upper - 'A' + 10);
        } else {
            return false;
        }
    }
    address = static_cast<std::uint16_t>(value);
    return true;
}

struct Reader {
    const ImageSource& images;
    RefMachine& m;
    RefCommandRun run;
    std::size_t lineNumber = 0;

    void LineError(const char* text) {
        run.console += text + std::to_string(lineNumber) + "\r\n";
        run.sourceErrors = true;
    }

    void LoadError(const char* text, const std::string& name) {
        run.console += text + name + "\r\n";
        run.sourceErrors = true;
    }

    void Load(const std::string& name, std::uint16_t start) {
        const ImageLookup image = images(name);
        run.undecidedLookup = run.undecidedLookup || image.undecided;
        if (image.found == NameFound::Outside) {
            run.outside = true;
            return;
        }
        if (image.found == NameFound::Output) {
            run.listingIsInput = true;
            return;
        }
        if (image.found == NameFound::Missing) {
            LoadError(" Error - File missing or empty : ", name);
            return;
        }
        bool wrapped = false;
        bool overlap = false;
        std::uint16_t address = start;
        for (char byte : image.bytes) {
            // The old state has to be looked at before it is set, or each byte would overlap
            // itself.
            overlap = overlap || m.states[address] != RefState::Unloaded;
            m.bytes[address] = static_cast<std::uint8_t>(byte);
            m.states[address] = RefState::Loaded;
            ++address;
            wrapped = wrapped || address == 0;
        }
        // Two bytes from FFFE end with address 0 and are no overflow; a third lands at 0000,
        // leaves address 1 and is reported. The bytes stay loaded in both cases.
        if (wrapped && address != 0) {
            LoadError(" Error - Address overflow, loading file : ", name);
        }
        if (overlap) {
            LoadError(" Error - Data overlap, loading file : ", name);
        }
    }

    // The state is tested before the operand, so a slot that was defined or disabled refuses a
    // second directive whatever its address. A bad address leaves the slot FromImage, and a later
    // line can still set it.
    void Vector(RefSlot& slot, const std::string& operand) {
        std::uint16_t address = 0;
        if (slot.state != RefSlotState::FromImage) {
            LineError(" Error : Illegal redefinition - line ");
        } else if (operand.empty()) {
            slot.state = RefSlotState::Disabled;
        } else if (GoodAddress(operand, address)) {
            slot = {address, RefSlotState::Defined};
        } else {
            LineError(" Error : Bad address specification at line ");
        }
    }

    void List(std::vector<std::uint16_t>& list, std::size_t limit, Tokens& tokens,
              std::string operand) {
        // Bad addresses are reported one by one and take no room in the list; once the list is
        // full, the rest of the line is dropped without a message.
        while (!operand.empty() && list.size() < limit) {
            std::uint16_t address = 0;
            if (GoodAddress(operand, address)) {
                list.push_back(address);
            } else {
                LineError(" Error : Bad address specification at line ");
            }
            operand = tokens.Next();
        }
    }

    void Line(std::string_view line) {
        Tokens tokens{line};
        const std::string first = tokens.Next();
        char key = '*';
        if (!first.empty()) {
            // SWI gives W and SUBR gives U, while a lone S stays S and is unrecognised. An empty
            // first token keeps '*', so blank and indented lines count as comments.
            key = first.size() >= 2 && first[0] == 'S' ? first[1] : first[0];
        }
        const std::string operand = tokens.Next();
        switch (key) {
            case '*':
            case ';':
                break;
            case 'L': {
                const std::string addressToken = tokens.Next();
                std::uint16_t address = 0;
                // A missing address loads at 0000; a bad one is reported before the name is looked
                // up.
                if (addressToken.empty() || GoodAddress(addressToken, address)) {
                    Load(operand, address);
                } else {
                    LineError(" Error : Bad address specification at line ");
                }
                break;
            }
            case 'R':
                Vector(m.slots[kRst], operand);
                break;
            case 'N':
                Vector(m.slots[kNmi], operand);
                break;
            case 'W':
                Vector(m.slots[kSwi], operand);
                break;
            case 'I':
                Vector(m.slots[kIrq], operand);
                break;
            case 'U':
                List(m.subrList, kRefSubrLimit, tokens, operand);
                break;
            case 'C':
                List(m.codeList, kRefCodeLimit, tokens, operand);
                break;
            default:
                LineError(" Error : Unrecognised directive on line ");
                break;
        }
    }
};

}  // namespace

RefCommandRun RefReadCommandFile(std::string_view text, const ImageSource& images,
                                 RefMachine& machine) {
    Reader reader{images, machine, {}};
    for (std::string_view line : Lines(text)) {
        ++reader.lineNumber;
        reader.Line(line);
        if (reader.run.outside || reader.run.listingIsInput) {
            break;
        }
    }
    return reader.run;
}

}  // namespace dadaze::fuzz
