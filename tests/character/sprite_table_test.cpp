// The build-time generator refuses faulty sprite data with the fault's place, instead of
// compiling a table that draws a wrong cell: each case spoils one thing in a copy of
// data/sprite.json and runs the generator on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using ordered_json = nlohmann::ordered_json;

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome generate(const ordered_json& data) {
  const std::string dir = ::testing::TempDir();
  const std::string in = dir + "/sprite-under-test.json", out = dir + "/sprite-under-test.h";
  std::ofstream(in) << data.dump(2);
  Outcome run;
#if defined(_WIN32)
  // cmd.exe, which drops the outer pair of quotes around a line that starts with one.
  const std::string command =
      "\"\"" ZUZU_SPRITE_TABLE "\" \"" + in + "\" \"" + out + "\" 2>&1\"";
  FILE* pipe = _popen(command.c_str(), "r");
#else
  const std::string command = "'" ZUZU_SPRITE_TABLE "' '" + in + "' '" + out + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
#endif
  if (!pipe) return run;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) run.output += buf;
#if defined(_WIN32)
  run.status = _pclose(pipe);
#else
  run.status = pclose(pipe);
#endif
  return run;
}

ordered_json real_data() {
  std::ifstream in(ZUZU_SPRITE_JSON);
  return ordered_json::parse(in);
}

TEST(SpriteTable, RefusesFaultyDataNamingThePlace) {
  struct Case {
    const char* fault;
    std::function<void(ordered_json&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"short row", [](auto& d) { d["body"]["rows"][3] = "........kbBk..."; },
       "body row 3: must be 16 letters"},
      {"letter outside the palette", [](auto& d) { d["faces"]["neutral"][0] = ".....kkkkQkkkkk."; },
       "faces.neutral row 0: 'Q' is not in the palette"},
      {"legs below the grid", [](auto& d) { d["legsRow"] = 22; }, "legs.stand: falls outside the grid"},
      {"arm cell off the grid", [](auto& d) { d["arms"]["up"][0] = {16, 10}; },
       "arms.up cell 0: falls outside the grid"},
      {"draw order missing a slot", [](auto& d) { d["drawOrder"].erase(3); },
       "drawOrder: must name every slot once"},
      {"draw order naming a slot twice", [](auto& d) { d["drawOrder"][0] = "hat"; },
       "drawOrder: \"hat\" named twice"},
      {"hit pose with an unknown face", [](auto& d) { d["hitPoses"][1]["face"] = "grin"; },
       "hitPoses 1.face: \"grin\" is not one of the names given"},
      {"padlock off the canvas", [](auto& d) { d["padlock"][3]["x"] = 70; },
       "padlock 3: falls outside the canvas"},
      {"bad colour", [](auto& d) { d["palette"]["y"] = "#dbe64"; },
       "palette.y: \"#dbe64\" is not a colour"},
      {"item named twice", [](auto& d) { d["outfit"]["eyes"][0]["name"] = "cap"; },
       "outfit.eyes item 0: \"cap\" is empty or named twice"},
      {"face name that is no identifier",
       [](auto& d) { d["faces"]["big grin"] = d["faces"]["happy"]; },
       "faces: \"big grin\" is not a plain name"},
      {"no black for the arms", [](auto& d) { d["palette"].erase("k"); },
       "palette: needs \"k\""},
  };
  ASSERT_EQ(generate(real_data()).status, 0) << "the real data must pass";
  for (const Case& c : cases) {
    ordered_json data = real_data();
    c.spoil(data);
    const Outcome run = generate(data);
    EXPECT_NE(run.status, 0) << c.fault;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.fault << ": " << run.output;
  }
}

}  // namespace
