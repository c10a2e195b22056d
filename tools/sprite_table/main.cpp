// Build-time generator: checks the sprite tables in data/sprite.json and writes them as the
// constexpr tables of core/character/sprite_data.h, so the core draws from the same file the page
// imports. A fault in the data stops the build here, with its place named, rather than drawing a
// wrong cell at run time.
//
//   zuzu-sprite-table SPRITE.json OUTPUT.h
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// g++ 12 has no <format>: pieces joined through a stream, and colours as eight hex digits.
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

std::string hex8(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08Xu", v);
  return buf;
}

struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void need(bool ok, const std::string& what) {
  if (!ok) throw Fault(what);
}

int integer(const json& v, const std::string& where) {
  need(v.is_number_integer(), where + ": must be a whole number");
  return v.get<int>();
}

std::string text(const json& v, const std::string& where) {
  need(v.is_string(), where + ": must be a string");
  return v.get<std::string>();
}

const json& member(const json& object, const char* key, const std::string& where) {
  need(object.is_object(), where + ": must be an object");
  need(object.contains(key), where + ": has no \"" + key + "\"");
  return object.at(key);
}

// Names become enumerators: they must be identifiers.
std::string name(const std::string& n, const std::string& where) {
  bool ok = !n.empty() && (std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_');
  for (char c : n) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  need(ok, where + ": \"" + n + "\" is not a plain name (letters, digits, _)");
  return n;
}

std::uint32_t colour(const std::string& hex, const std::string& where) {
  const bool shape = (hex.size() == 4 || hex.size() == 7) && hex[0] == '#' &&
                     hex.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
  need(shape, where + ": \"" + hex + "\" is not a colour #rgb or #rrggbb");
  std::string six = hex.substr(1);
  if (six.size() == 3) six = {six[0], six[0], six[1], six[1], six[2], six[2]};
  return 0xFF000000u | static_cast<std::uint32_t>(std::stoul(six, nullptr, 16));
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

struct Tables {
  int columns = 0, rows = 0, cell = 0;
  std::map<char, std::uint32_t> palette;
  std::vector<std::pair<char, std::uint32_t>> palette_order;
};

std::vector<std::string> layer_rows(const json& list, const Tables& t, const std::string& where) {
  need(list.is_array() && !list.empty(), where + ": must be a list of rows");
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = cat(where, " row ", i);
    std::string row = text(list[i], at);
    need(static_cast<int>(row.size()) == t.columns, cat(at, ": must be ", t.columns, " letters"));
    for (char c : row) {
      need(c == '.' || t.palette.contains(c), at + ": '" + std::string(1, c) + "' is not in the palette");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void first_row(int row, std::size_t count, const Tables& t, const std::string& where) {
  need(row >= 0 && row + static_cast<int>(count) <= t.rows, where + ": falls outside the grid");
}

class Writer {
 public:
  std::ostringstream out;

  // An array of rows, each a Layer's span; answers the array's name.
  std::string rows(const std::string& id, const std::vector<std::string>& rows) {
    out << "inline constexpr std::string_view " << id << "[] = {";
    for (std::size_t i = 0; i < rows.size(); ++i) out << (i ? ", " : "") << quoted(rows[i]);
    out << "};\n";
    return id;
  }

  void enumeration(const std::string& type, const std::vector<std::string>& names) {
    out << "enum class " << type << " : std::uint8_t {";
    for (std::size_t i = 0; i < names.size(); ++i) out << (i ? ", " : " ") << names[i];
    out << " };\n";
  }

  void name_table(const std::string& id, const std::vector<std::string>& names) {
    out << "inline constexpr std::array<std::string_view, " << names.size() << "> " << id << "{";
    for (std::size_t i = 0; i < names.size(); ++i) out << (i ? ", " : "") << quoted(names[i]);
    out << "};\n";
  }
};

std::vector<std::string> keys(const json& object, const std::string& where) {
  need(object.is_object() && !object.empty(), where + ": must be a non-empty object");
  std::vector<std::string> names;
  for (const auto& [k, v] : object.items()) names.push_back(name(k, where));
  return names;
}

std::size_t index_of(const std::vector<std::string>& names, const std::string& n, const std::string& where) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == n) return i;
  }
  throw Fault(where + ": \"" + n + "\" is not one of the names given");
}

std::string generate(const json& data) {
  Tables t;
  const json& grid = member(data, "grid", "the file");
  t.columns = integer(member(grid, "columns", "grid"), "grid.columns");
  t.rows = integer(member(grid, "rows", "grid"), "grid.rows");
  t.cell = integer(member(grid, "cell", "grid"), "grid.cell");
  need(t.columns > 0 && t.rows > 0 && t.cell > 0, "grid: sizes must be positive");
  const json& palette = member(data, "palette", "the file");
  need(palette.is_object(), "palette: must be an object");
  for (const auto& [letter, hex] : palette.items()) {
    need(letter.size() == 1 && static_cast<unsigned char>(letter[0]) < 128 &&
             std::isalnum(static_cast<unsigned char>(letter[0])),
         "palette: \"" + letter + "\" must be one ASCII letter or digit");
    const std::uint32_t c = colour(text(hex, "palette." + letter), "palette." + letter);
    t.palette[letter[0]] = c;
    t.palette_order.emplace_back(letter[0], c);
  }
  need(t.palette.contains('k'), "palette: needs \"k\", the black the arms are drawn in");

  Writer w;
  auto& o = w.out;
  o << "#pragma once\n"
       "// Generated from data/sprite.json by zuzu-sprite-table at build time: edit the data, not\n"
       "// this file.\n"
       "#include <array>\n#include <cstdint>\n#include <span>\n#include <string_view>\n\n"
       "#include \"core/character/sprite_types.h\"\n\n"
       "namespace zuzu::character {\n\n";

  const std::vector<std::string> faces = keys(member(data, "faces", "the file"), "faces");
  const std::vector<std::string> legs = keys(member(data, "legs", "the file"), "legs");
  const std::vector<std::string> arms = keys(member(data, "arms", "the file"), "arms");
  const std::vector<std::string> slots = keys(member(data, "outfit", "the file"), "outfit");
  w.enumeration("Face", faces);
  w.enumeration("Legs", legs);
  w.enumeration("Arms", arms);
  w.enumeration("Slot", slots);
  o << "\nnamespace data {\n\n";
  o << "inline constexpr int kColumns = " << t.columns << ";\ninline constexpr int kRows = " << t.rows
    << ";\ninline constexpr int kCell = " << t.cell << ";\n\n";

  o << "// Colour by letter; 0 for '.' and every letter outside the palette.\n"
       "inline constexpr std::array<Argb, 128> kPalette = [] {\n  std::array<Argb, 128> p{};\n";
  for (auto [letter, c] : t.palette_order) o << "  p['" << letter << "'] = " << hex8(c) << ";\n";
  o << "  return p;\n}();\n";
  o << "inline constexpr std::string_view kPaletteLetters = ";
  std::string letters;
  for (auto [letter, c] : t.palette_order) letters += letter;
  o << quoted(letters) << ";\n\n";

  const json& body = member(data, "body", "the file");
  const int body_row = integer(member(body, "row", "body"), "body.row");
  const auto body_rows = layer_rows(member(body, "rows", "body"), t, "body");
  first_row(body_row, body_rows.size(), t, "body");
  w.rows("kBodyRows", body_rows);
  o << "inline constexpr Layer kBody{" << body_row << ", kBodyRows};\n\n";

  // Faces and legs: each a list of rows placed at one shared row.
  auto placed = [&](const char* key, const char* row_key, const std::vector<std::string>& names,
                    const std::string& prefix, const std::string& table) {
    const int row = integer(member(data, row_key, "the file"), row_key);
    for (const auto& n : names) {
      const auto rows = layer_rows(data.at(key).at(n), t, std::string(key) + "." + n);
      first_row(row, rows.size(), t, std::string(key) + "." + n);
      w.rows(prefix + n, rows);
    }
    o << "inline constexpr std::array<Layer, " << names.size() << "> " << table << "{{";
    for (std::size_t i = 0; i < names.size(); ++i) o << (i ? ", " : "") << "{" << row << ", " << prefix << names[i] << "}";
    o << "}};\n";
  };
  placed("faces", "faceRow", faces, "kFace_", "kFaces");
  w.name_table("kFaceNames", faces);
  o << "\n";
  placed("legs", "legsRow", legs, "kLegs_", "kLegs");
  w.name_table("kLegsNames", legs);
  o << "\n";

  for (const auto& n : arms) {
    const json& cells = data.at("arms").at(n);
    need(cells.is_array(), "arms." + n + ": must be a list of [x, y]");
    o << "inline constexpr Cell kArms_" << n << "[] = {";
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::string at = cat("arms.", n, " cell ", i);
      need(cells[i].is_array() && cells[i].size() == 2, at + ": must be [x, y]");
      const int x = integer(cells[i][0], at), y = integer(cells[i][1], at);
      need(x >= 0 && x < t.columns && y >= 0 && y < t.rows, at + ": falls outside the grid");
      o << (i ? ", " : "") << "{" << x << ", " << y << "}";
    }
    o << "};\n";
  }
  o << "inline constexpr std::array<std::span<const Cell>, " << arms.size() << "> kArms{";
  for (std::size_t i = 0; i < arms.size(); ++i) o << (i ? ", " : "") << "kArms_" << arms[i];
  o << "};\n";
  w.name_table("kArmsNames", arms);
  o << "\n";

  w.name_table("kSlotNames", slots);
  std::vector<std::string> items;
  std::size_t item_count = 0;
  std::set<std::string> item_names;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const json& list = data.at("outfit").at(slots[s]);
    need(list.is_array(), "outfit." + slots[s] + ": must be a list of items");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string at = cat("outfit.", slots[s], " item ", i);
      const std::string item = text(member(list[i], "name", at), at + ".name");
      need(!item.empty() && item_names.insert(item).second, at + ": \"" + item + "\" is empty or named twice");
      const std::string label = text(member(list[i], "label", at), at + ".label");
      const int row = integer(member(list[i], "row", at), at + ".row");
      const auto rows = layer_rows(member(list[i], "rows", at), t, at);
      first_row(row, rows.size(), t, at);
      const std::string id = cat("kItem", item_count++);
      w.rows(id, rows);
      items.push_back(cat("{Slot::", slots[s], ", ", quoted(item), ", ", quoted(label), ", {", row, ", ",
                          id, "}}"));
    }
  }
  o << "// Every outfit item, slot by slot; the Settings view lists them in this order.\n"
    << "inline constexpr std::array<OutfitItem, " << items.size() << "> kItems{{\n";
  for (const auto& item : items) o << "    " << item << ",\n";
  o << "}};\n";

  const json& order = member(data, "drawOrder", "the file");
  need(order.is_array() && order.size() == slots.size(), "drawOrder: must name every slot once");
  std::set<std::string> seen;
  o << "// Later slots cover earlier ones.\ninline constexpr std::array<Slot, " << slots.size() << "> kDrawOrder{";
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string s = text(order[i], "drawOrder");
    index_of(slots, s, "drawOrder");
    need(seen.insert(s).second, "drawOrder: \"" + s + "\" named twice");
    o << (i ? ", " : "") << "Slot::" << s;
  }
  o << "};\n\n";

  const json& hits = member(data, "hitPoses", "the file");
  need(hits.is_array() && !hits.empty(), "hitPoses: must be a list");
  o << "inline constexpr std::array<HitPose, " << hits.size() << "> kHitPoses{{";
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const std::string at = cat("hitPoses ", i);
    const std::string f = text(member(hits[i], "face", at), at), l = text(member(hits[i], "legs", at), at),
                      a = text(member(hits[i], "arms", at), at);
    index_of(faces, f, at + ".face");
    index_of(legs, l, at + ".legs");
    index_of(arms, a, at + ".arms");
    o << (i ? ", " : "") << "{Face::" << f << ", Legs::" << l << ", Arms::" << a << "}";
  }
  o << "}};\n\n";

  const json& padlock = member(data, "padlock", "the file");
  need(padlock.is_array(), "padlock: must be a list of rectangles");
  o << "// Over the frame while locked with a secret set, in canvas pixels at scale 1.\n"
    << "inline constexpr std::array<PaintedRect, " << padlock.size() << "> kPadlock{{";
  for (std::size_t i = 0; i < padlock.size(); ++i) {
    const std::string at = cat("padlock ", i);
    const int x = integer(member(padlock[i], "x", at), at), y = integer(member(padlock[i], "y", at), at),
              pw = integer(member(padlock[i], "w", at), at), ph = integer(member(padlock[i], "h", at), at);
    need(x >= 0 && y >= 0 && pw > 0 && ph > 0 && x + pw <= t.columns * t.cell && y + ph <= t.rows * t.cell,
         at + ": falls outside the canvas");
    const std::uint32_t c = colour(text(member(padlock[i], "colour", at), at), at);
    o << (i ? ", " : "") << "{" << x << ", " << y << ", " << pw << ", " << ph << ", " << hex8(c) << "}";
  }
  o << "}};\n\n}  // namespace data\n}  // namespace zuzu::character\n";
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zuzu-sprite-table SPRITE.json OUTPUT.h\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "zuzu-sprite-table: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string header;
  try {
    header = generate(json::parse(in));
  } catch (const std::exception& e) {  // a parse error or a Fault: both name the place
    std::fprintf(stderr, "zuzu-sprite-table: %s: %s\n", argv[1], e.what());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << header;
  if (!out.flush()) {
    std::fprintf(stderr, "zuzu-sprite-table: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
