/*
 * Copies the fixed demo catalogue from DemoGoods into the database. Goods outside the "street"
 * list go to hot_goods, slots and their materials to ad_slots and ad_materials, and the street's
 * categories, kinds and goods to street_categories and street_goods. Each helper prepares its
 * insert once, then binds, executes and resets it for every row.
 */
#include "backend/demo/DemoCatalogue.h"

#include <map>

#include "backend/demo/DemoGoods.h"
#include "backend/pages/RetailerPages.h"

namespace backend {
namespace {

// Slots whose first material is an affiliate click, and the hot good it lands on.
const std::map<int64_t, std::string> kAffiliateGoods = { { 18, "1100202" }, { 19, "1100203" }, { 21, "1100206" } };

// The "rexiao" and "cunmin" lists share hot_goods and are told apart by the list column. Sort is
// the good's position within its own list.
void seedHot(SQLite::Database& db)
{
    SQLite::Statement q(db,
        "INSERT INTO hot_goods (list, ware_id, ware_name, image, url, qh_price_fen, "
        "m_price_fen, sort) VALUES (?,?,?,?,?,?,?,?)");
    for (const auto& good : DemoGoods::goods()) {
        if (good.list == "street")
            continue;
        q.bind(1, good.list);
        q.bind(2, good.wareId);
        q.bind(3, good.name);
        q.bind(4, DemoGoods::goodPicture(good));
        // Only the fifth hot good (1100205) lacks a page, so it is the only row stored with an
        // empty url.
        q.bind(5, good.hasPage ? RetailerPages::itemPageAddress(good.wareId) : "");
        q.bind(6, good.priceFen);
        q.bind(7, good.marketFen);
        q.bind(8, good.sort);
        q.exec();
        // Resetting lets the same prepared statement run again with the next good's bindings.
        q.reset();
    }
}

void seedSlots(SQLite::Database& db)
{
    SQLite::Statement s(db, "INSERT INTO ad_slots (slot_id, name, width, height) VALUES (?,?,?,?)");
    SQLite::Statement m(db,
        "INSERT INTO ad_materials (slot_id, name, image, union_url, click_url, sort) "
        "VALUES (?,?,?,?,?,?)");
    for (const auto& slot : DemoGoods::slots()) {
        s.bind(1, slot.id);
        s.bind(2, slot.name);
        s.bind(3, slot.width);
        s.bind(4, slot.height);
        s.exec();
        s.reset();
        // The index i is the material's place in its slot; it builds both addresses and is stored
        // as the sort. Slot 14 has no materials, so it stores only its slot row.
        for (size_t i = 0; i < slot.materials.size(); ++i) {
            m.bind(1, slot.id);
            m.bind(2, slot.materials[i].title);
            m.bind(3, "/img/" + slot.materials[i].picture + ".png");
            // For example, slot 36's third material gets "/m/union/36-2.html".
            m.bind(4, "/m/union/" + std::to_string(slot.id) + "-" + std::to_string(i) + ".html");
            // The brand slot 16 has a material without a page: its tap answers "敬请期待". A few
            // materials are affiliate clicks that land on a hot good's item page.
            std::string clickUrl = "/m/act/" + std::to_string(slot.id) + "-" + std::to_string(i) + ".html";
            // Slot 16 is checked first and clears the address of all its materials. Otherwise only
            // material 0 of a slot in kAffiliateGoods is redirected; for slot 18 the query is
            // "?wareId=1100202".
            if (slot.id == 16)
                clickUrl.clear();
            else if (const auto good = kAffiliateGoods.find(slot.id); good != kAffiliateGoods.end() && i == 0)
                clickUrl = std::string("http://union.fieldlark.test") + RetailerPages::kAffiliateClickPath
                    + "?wareId=" + good->second;
            m.bind(5, clickUrl);
            m.bind(6, static_cast<int>(i));
            m.exec();
            m.reset();
        }
    }
}

void seedStreet(SQLite::Database& db)
{
    SQLite::Statement c(db,
        "INSERT INTO street_categories (id, parent_id, name, icon, remark, cid1s, "
        "cid2s, cid3s, sort) VALUES (?,?,?,?,?,?,?,?,?)");
    SQLite::Statement g(db,
        "INSERT INTO street_goods (ware_id, ware_name, image, url, qh_price_fen, "
        "m_price_fen, cid1, cid2, cid3, sort) VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (const auto& entry : DemoGoods::street()) {
        c.bind(1, entry.id);
        // Categories have parentId 0 and store NULL; kinds store their category's id.
        if (entry.parentId == 0)
            c.bind(2);
        else
            c.bind(2, entry.parentId);
        c.bind(3, entry.name);
        c.bind(4, DemoGoods::streetPicture(entry));
        c.bind(5, entry.remark);
        c.bind(6, entry.cid1);
        c.bind(7, entry.cid2);
        c.bind(8, entry.cid3s);
        c.bind(9, entry.sort);
        c.exec();
        c.reset();
    }
    for (const auto& good : DemoGoods::goods()) {
        if (good.list != "street")
            continue;
        g.bind(1, good.wareId);
        g.bind(2, good.name);
        g.bind(3, DemoGoods::goodPicture(good));
        // Street goods always get an item page address; hasPage is not consulted here.
        g.bind(4, RetailerPages::itemPageAddress(good.wareId));
        g.bind(5, good.priceFen);
        g.bind(6, good.marketFen);
        g.bind(7, good.cid1);
        g.bind(8, good.cid2);
        g.bind(9, good.cid3);
        g.bind(10, good.sort);
        g.exec();
        g.reset();
    }
}

} // namespace

// The world is accepted but nothing is drawn from it.
void DemoCatalogue::seed(SQLite::Database& db, DemoWorld&)
{
    seedHot(db);
    seedSlots(db);
    seedStreet(db);
}

} // namespace backend
