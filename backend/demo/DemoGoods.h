#pragma once

// The demo catalogue's content as plain data: every good (hot list, residents' favourites, the
// street's pages), the street's categories and kinds, and the advertising slots with their
// campaigns. The seed stores it in the database; the retailer's pages and the demo artwork read it
// from here, so a picture, its page and the lists always tell the same story. Prices come from a
// generator of their own with a fixed seed, so they do not depend on what else the seed draws.

#include <cstdint>
#include <string>
#include <vector>

namespace backend::DemoGoods {

// What a picture draws for a kind of goods.
enum class Pictogram {
    Grain,
    Bottle,
    Fridge,
    Pot,
    Pencil,
    Bicycle,
    Tissue,
    Shoe,
    Phone,
    Sprout,
    Fruit,
    Shirt,
    Jar,
    Sun,
    Quilt,
    Sprayer,
    Heart,
    Basket,
    Baby,
};

struct Good {
    std::string wareId;
    std::string name;
    std::string kindName;
    std::string description;
    Pictogram pictogram = Pictogram::Basket;
    uint32_t colour = 0; // 0xRRGGBB, one per kind
    int64_t priceFen = 0;
    int64_t marketFen = 0;
    std::string list; // "rexiao", "cunmin" or "street"
    bool hasPage = true;
    std::string cid1, cid2, cid3;
    int sort = 0;
};

// A street category (parentId 0) or one of its kinds.
struct StreetEntry {
    int64_t id = 0;
    int64_t parentId = 0;
    std::string name;
    std::string remark;
    std::string cid1, cid2, cid3s;
    Pictogram pictogram = Pictogram::Basket;
    uint32_t colour = 0;
    int sort = 0;
};

struct Material {
    std::string title;
    std::string text; // the campaign's line under its title
    std::string picture; // "tile/act17": the address "/img/tile/act17.png"
    std::vector<std::string> goods; // ware ids the campaign's page lists
};

struct Slot {
    int64_t id = 0;
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<Material> materials;
};

const std::vector<Good>& goods();
const std::vector<StreetEntry>& street();
const std::vector<Slot>& slots();

// The good of that id, or null.
const Good* findGood(const std::string& wareId);
// The material at that slot and index, or null.
const Material* findMaterial(int64_t slotId, size_t index);
// The picture address of a good, a street entry: "/img/goods/<id>.png" and the like.
std::string goodPicture(const Good& good);
std::string streetPicture(const StreetEntry& entry);
// "7.5折" when the price is below the market price, empty otherwise.
std::string discountText(const Good& good);
// The pixel size of a picture kind ("goods", "tile", "banner", "street", "icon"): twice the
// points the screens show it at.
struct PictureSize {
    uint32_t width;
    uint32_t height;
};
PictureSize pictureSize(const std::string& kind);
// "59.90": an amount in fen as yuan with two decimals.
std::string yuanText(int64_t fen);

} // namespace backend::DemoGoods
