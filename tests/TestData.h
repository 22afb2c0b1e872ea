// The tests' oracle as tests/data holds it for every harness, C++ and Python
// alike: where the pictures are drawn (layout.json), the games the tests play
// (games.json), the keys they press (keys.json) and the help text (texts.json).
// Header only, so that every test and benchmark program that includes it reads
// the same files with no source of its own to add.
#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#ifndef ZARNO_SOURCE_DIR
#error "ZARNO_SOURCE_DIR must name the source tree"
#endif

// A file of tests/data, read once.
inline const nlohmann::json& TestData(const std::string& file)
{
    static std::map<std::string, nlohmann::json> cache;
    auto found = cache.find(file);
    if (found != cache.end())
        return found->second;
    const std::string path = std::string(ZARNO_SOURCE_DIR) + "/tests/data/" + file;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    try {
        return cache.emplace(file, nlohmann::json::parse(in)).first->second;
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
}

// Where the game draws its pictures, in canvas pixels unless named client; the canvas lies at client (-1, -1).
struct TTestLayout {
    struct TAt {
        int X = 0;
        int Y = 0;
    };
    struct TBank {
        TAt Boat;   // the boat docked there
        TAt Pieces; // the wolf's place, from the boat's
    };
    int CanvasWidth = 0, CanvasHeight = 0;
    int ClientWidth = 0, ClientHeight = 0;
    TAt Background;
    TAt Restart; // client
    TBank Right, Left;
    TAt Vlk, Koza, Kapusta; // each piece's place, from the wolf's
    TAt Cargo;              // the piece in the boat, from the boat
    int MessageLeft = 0, MessageTop = 0, MessageBottom = 0;
};

inline const TTestLayout& TestLayout()
{
    static const TTestLayout layout = [] {
        const nlohmann::json& j = TestData("layout.json");
        try {
        auto at = [](const nlohmann::json& p) { return TTestLayout::TAt{p.at(0).get<int>(), p.at(1).get<int>()}; };
        auto bank = [&](const char* name) {
            const nlohmann::json& b = j.at("banks").at(name);
            return TTestLayout::TBank{at(b.at("boat")), at(b.at("pieces"))};
        };
        TTestLayout l;
        l.CanvasWidth = j.at("canvas").at("width");
        l.CanvasHeight = j.at("canvas").at("height");
        l.ClientWidth = j.at("client").at("width");
        l.ClientHeight = j.at("client").at("height");
        l.Background = at(j.at("background"));
        l.Restart = at(j.at("restart"));
        l.Right = bank("right");
        l.Left = bank("left");
        l.Vlk = at(j.at("pieces").at("vlk"));
        l.Koza = at(j.at("pieces").at("koza"));
        l.Kapusta = at(j.at("pieces").at("kapusta"));
        l.Cargo = at(j.at("cargo"));
        l.MessageLeft = j.at("message").at("left");
        l.MessageTop = j.at("message").at("top");
        l.MessageBottom = j.at("message").at("bottom");
        return l;
        } catch (const nlohmann::json::exception& error) {
            throw std::runtime_error(std::string("tests/data/layout.json: ") + error.what());
        }
    }();
    return layout;
}
