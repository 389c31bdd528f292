// fieldlark-artwork: draws the demo data set's pictures at build time.
//
//   fieldlark-artwork <font file> <output folder>
//
// Writes <output>/<kind>/<name>.png for each picture and <output>/record.json, which maps each
// picture's name ("goods/1100201") to the texts drawn in it.

#include "backend/artwork/DemoArtwork.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: fieldlark-artwork <font file> <output folder>\n";
        return 2;
    }
    auto font = backend::ArtworkFont::load(argv[1]);
    if (!font) {
        std::cerr << "fieldlark-artwork: cannot read the font " << argv[1] << "\n";
        return 1;
    }
    const std::filesystem::path output = argv[2];
    nlohmann::json record = nlohmann::json::object();
    for (const auto& picture : backend::drawDemoArtwork(*font)) {
        if (!writeFile(output / (picture.name + ".png"), picture.png)) {
            std::cerr << "fieldlark-artwork: cannot write " << picture.name << "\n";
            return 1;
        }
        record[picture.name] = picture.texts;
    }
    if (!writeFile(output / "record.json", record.dump(2) + "\n")) {
        std::cerr << "fieldlark-artwork: cannot write the record\n";
        return 1;
    }
    return 0;
}
