/*
 * Builds the demo catalogue once, on first use, from constant tables and then only reads it.
 * catalogue() adds the hot and residents' goods with sequential ware ids, then the street's
 * categories, kinds and generated goods, then the advertising slots, and finally indexes every
 * good by ware id. goods(), street(), slots(), findGood() and findMaterial() all read that single
 * instance. The remaining functions derive text and sizes from a good or an entry: picture
 * addresses from ids, a discount badge from the two prices, and yuan text from fen.
 */
#include "backend/demo/DemoGoods.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

namespace backend::DemoGoods {
namespace {

// A look is copied as a whole into each listed good, and several goods can share one, as the two
// kitchen appliances share kKitchen.
struct KindLook {
    const char* kindName;
    Pictogram pictogram;
    uint32_t colour;
    const char* description;
};

// The hot list's and the residents' goods, each with the kind its picture shows.
struct Listed {
    const char* name;
    int64_t priceFen;
    int64_t marketFen;
    KindLook look;
};

// kPaper, kShoes, kFertiliser and kSeeds repeat the pictogram and colour of the street kinds with
// the same name.
constexpr KindLook kGrainOil { "粮油调味", Pictogram::Grain, 0xE0A526,
    "精选产区当季新粮，颗粒饱满，乡村服务站可自提。" };
constexpr KindLook kOil { "粮油调味", Pictogram::Bottle, 0xE0A526, "物理压榨，香味纯正，家庭装更实惠。" };
constexpr KindLook kAppliance { "家用电器", Pictogram::Fridge, 0x3D7CC9, "家电下乡补贴商品，全国联保，送货到站。" };
constexpr KindLook kKitchen { "厨房电器", Pictogram::Pot, 0xD9534F, "智能预约，一键烹饪，老人孩子都会用。" };
constexpr KindLook kStationery { "文具", Pictogram::Pencil, 0x8E6CC2, "开学必备，一套配齐，学生家长都放心。" };
constexpr KindLook kVehicle { "电动车", Pictogram::Bicycle, 0x2E9E8F, "长续航大电池，乡间小路也好骑。" };
constexpr KindLook kPaper { "纸品清洁", Pictogram::Tissue, 0x5BB5D6, "柔软亲肤，整箱囤货更划算。" };
constexpr KindLook kShoes { "鞋靴", Pictogram::Shoe, 0xE27B36, "轻便透气，下地干活走路都舒服。" };
constexpr KindLook kDigital { "手机数码", Pictogram::Phone, 0x4A5A6A, "正品行货，全国联保，支持分期。" };
constexpr KindLook kFertiliser { "化肥", Pictogram::Grain, 0x6A9E3A, "配方均衡，见效快，合作点统一配送。" };
constexpr KindLook kSeeds { "种子", Pictogram::Sprout, 0x4CAF50, "审定良种，出苗整齐，高产稳产。" };
constexpr KindLook kTools { "农具", Pictogram::Sprayer, 0x7B8D42, "省时省力，锂电续航一整天。" };
constexpr KindLook kSolar { "太阳能", Pictogram::Sun, 0xF2B01E, "阴雨天也有热水，安装到家。" };
constexpr KindLook kBedding { "家纺", Pictogram::Quilt, 0xC06C84, "加厚保暖，可机洗，冬天不怕冷。" };

// Ten hot goods take ware ids 1100201 to 1100210 in this order, which is also their sort.
const std::vector<Listed> kHot = {
    { "金龙鱼 优质东北大米 10kg", 5990, 7990, kGrainOil },
    { "鲁花 5S压榨一级花生油 5L", 12990, 15990, kOil },
    { "海尔 232升三门冰箱", 169900, 199900, kAppliance },
    { "美的 电压力锅 5L 智能预约", 29900, 39900, kKitchen },
    { "得力 学生文具套装", 2990, 2990, kStationery },
    { "雅迪 电动自行车 48V", 219900, 259900, kVehicle },
    { "心相印 抽纸 24包整箱", 4590, 5990, kPaper },
    { "九阳 豆浆机 破壁免滤", 39900, 59900, kKitchen },
    { "安踏 男子运动鞋", 15900, 29900, kShoes },
    { "小米 充电宝 10000mAh", 7900, 9900, kDigital },
};

// Six residents' goods take ware ids 1100301 to 1100306.
const std::vector<Listed> kVillagers = {
    { "复合肥 45% 50kg 农用", 14500, 16800, kFertiliser },
    { "玉米种子 郑单958 2kg", 6500, 7800, kSeeds },
    { "电动喷雾器 16L 锂电", 18900, 25900, kTools },
    { "太阳能热水器 18管", 219900, 259900, kSolar },
    { "老人手机 大字大声 双卡", 12900, 19900, kDigital },
    { "加厚保暖棉被 2kg", 8900, 15900, kBedding },
};

// goods is how many street goods the kind generates; their names cycle through stems, and then
// through kVariants.
struct Kind {
    const char* name;
    const char* cid3;
    int goods;
    std::vector<const char*> stems;
    Pictogram pictogram;
    uint32_t colour;
    const char* description;
};

// cid1 and cid2 are copied into the category entry, each of its kinds and every good generated
// under it.
struct Category {
    const char* name;
    const char* remark;
    const char* cid1;
    const char* cid2;
    Pictogram pictogram;
    uint32_t colour;
    std::vector<Kind> kinds;
};

// The first category's kinds hold 26, 12 and 8 goods, so they take ware ids 2200001 to 2200046;
// slot 17's 2200044 falls in its third kind.
const std::vector<Category> kStreet = {
    { "爱心专区", "扶贫助农 好物直达", "1320", "1581", Pictogram::Heart, 0xE25563,
        { { "山货特产", "1590", 26, { "农家土蜂蜜", "野生香菇", "核桃仁", "红枣", "黑木耳" }, Pictogram::Jar, 0xC98A2B,
              "大山里的好味道，农户直供，助农增收。" },
            { "扶贫水果", "1591", 12, { "赣南脐橙", "砀山酥梨", "洛川苹果" }, Pictogram::Fruit, 0xF07F2E,
                "产地直发，现摘现发，坏果包赔。" },
            { "杂粮", "1592", 8, { "小米", "绿豆", "红小豆", "荞麦面" }, Pictogram::Grain, 0xB8893A,
                "颗粒饱满，粗粮细作，健康好吃。" } } },
    { "生活超市", "日用百货 一站购齐", "1316", "1381", Pictogram::Basket, 0x3C9AD6,
        { { "粮油调味", "2675", 34, { "东北大米", "花生油", "生抽酱油", "挂面", "食盐" }, Pictogram::Bottle, 0xE0A526,
              "厨房常备，家庭装更实惠。" },
            { "纸品清洁", "1671", 21, { "抽纸", "洗衣粉", "洗洁精", "卷纸" }, Pictogram::Tissue, 0x5BB5D6,
                "柔软亲肤，整箱囤货更划算。" },
            { "休闲零食", "1583", 15, { "饼干", "瓜子", "方便面", "糖果" }, Pictogram::Jar, 0xE86A92,
                "走亲访友，逢年过节，大包装更划算。" },
            { "饮料冲调", "1585", 9, { "矿泉水", "奶粉", "麦片" }, Pictogram::Bottle, 0x46A3C8,
                "整箱送到站，搬运不费力。" } } },
    { "农资农具", "良种好肥 丰收保障", "12473", "12474", Pictogram::Sprout, 0x5A9E35,
        { { "化肥", "12475", 23, { "复合肥", "尿素", "有机肥" }, Pictogram::Grain, 0x6A9E3A,
              "配方均衡，见效快，合作点统一配送。" },
            { "种子", "12476", 14, { "玉米种子", "小麦种子", "蔬菜种子" }, Pictogram::Sprout, 0x4CAF50,
                "审定良种，出苗整齐，高产稳产。" },
            { "农具", "12477", 11, { "喷雾器", "铁锹", "锄头", "水管" }, Pictogram::Sprayer, 0x7B8D42,
                "结实耐用，省时省力。" } } },
    { "服饰鞋包", "换季上新 实惠好穿", "1315", "1342", Pictogram::Shirt, 0x7D5BA6,
        { { "男装", "1349", 18, { "夹克", "衬衫", "运动裤" }, Pictogram::Shirt, 0x4F6D9A, "版型大方，耐穿耐洗。" },
            { "女装", "1350", 18, { "针织衫", "连衣裙", "羽绒服" }, Pictogram::Shirt, 0xC2528B,
                "新款上市，时尚保暖。" },
            { "鞋靴", "1351", 12, { "运动鞋", "棉鞋", "雨靴" }, Pictogram::Shoe, 0xE27B36,
                "轻便透气，下地干活走路都舒服。" } } },
    { "母婴童装", "宝宝用品 放心选购", "1319", "1523", Pictogram::Baby, 0xF29AAE,
        { { "奶粉", "1524", 10, { "婴儿奶粉", "成长奶粉" }, Pictogram::Baby, 0xF2A65A, "正品保障，冲调方便。" },
            { "尿裤湿巾", "1525", 10, { "纸尿裤", "婴儿湿巾" }, Pictogram::Tissue, 0x8CC7E8, "干爽透气，宝宝睡得香。" },
            { "童装", "1526", 16, { "儿童棉服", "儿童运动鞋", "儿童内衣" }, Pictogram::Shirt, 0xF28C8C,
                "纯棉面料，宝宝穿着舒服。" } } },
};

const std::vector<const char*> kVariants = { "经济装", "家庭装", "精选", "特惠装", "大包装", "优选" };

// One hot good has no page yet; its tap answers "敬请期待".
constexpr size_t kHotWithoutPage = 4;

// goodAt maps a ware id to its index in goods.
struct Catalogue {
    std::vector<Good> goods;
    std::vector<StreetEntry> street;
    std::vector<Slot> slots;
    std::map<std::string, size_t> goodAt;
};

void addListed(Catalogue& catalogue, const char* list, const std::vector<Listed>& listed, int firstId)
{
    for (size_t i = 0; i < listed.size(); ++i) {
        Good good;
        good.wareId = std::to_string(firstId + static_cast<int>(i));
        good.name = listed[i].name;
        good.kindName = listed[i].look.kindName;
        good.description = listed[i].look.description;
        good.pictogram = listed[i].look.pictogram;
        good.colour = listed[i].look.colour;
        good.priceFen = listed[i].priceFen;
        good.marketFen = listed[i].marketFen;
        good.list = list;
        // Only index 4 of the "rexiao" list (ware id 1100205) has no page; index 4 of another list
        // keeps its page.
        good.hasPage = !(good.list == "rexiao" && i == kHotWithoutPage);
        good.sort = static_cast<int>(i);
        catalogue.goods.push_back(std::move(good));
    }
}

void addStreet(Catalogue& catalogue)
{
    // The street's prices have a generator of their own, so they stay the same whatever else the
    // demo seed draws.
    std::mt19937 rng { 20151201 };
    // Both bounds are inclusive.
    const auto uniform
        = [&rng](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(rng); };
    // Entry ids are shared by categories and kinds in insertion order: category 1, its kinds 2 to
    // 4, category 5, its kinds 6 to 9, and so on.
    int64_t entryId = 1;
    int64_t wareId = 2200001;
    for (size_t ci = 0; ci < kStreet.size(); ++ci) {
        const Category& cat = kStreet[ci];
        StreetEntry category { entryId++, 0, cat.name, cat.remark, cat.cid1, cat.cid2, "", cat.pictogram, cat.colour,
            static_cast<int>(ci) };
        // Joins with commas and no leading comma, giving "1590,1591,1592" for the first category.
        for (const auto& kind : cat.kinds)
            category.cid3s += (category.cid3s.empty() ? "" : ",") + std::string(kind.cid3);
        catalogue.street.push_back(category);
        for (size_t ki = 0; ki < cat.kinds.size(); ++ki) {
            const Kind& kind = cat.kinds[ki];
            // A kind's remark is "category·kind", and its cid3s field holds its single cid3.
            catalogue.street.push_back({ entryId++, category.id, kind.name, std::string(cat.name) + "·" + kind.name,
                cat.cid1, cat.cid2, kind.cid3, kind.pictogram, kind.colour, static_cast<int>(ki) });
            for (int n = 0; n < kind.goods; ++n) {
                Good good;
                good.wareId = std::to_string(wareId++);
                // Example: with 5 stems, n = 7 gives stem 2 with variant 1 ("家庭装"). The variant
                // changes only after a full round of stems.
                good.name = std::string(kind.stems[n % kind.stems.size()]) + " "
                    + kVariants[(n / kind.stems.size()) % kVariants.size()];
                good.kindName = kind.name;
                good.description = kind.description;
                good.pictogram = kind.pictogram;
                good.colour = kind.colour;
                // Market prices always end in 90 fen: a draw of 45 gives 4590.
                good.marketFen = uniform(10, 600) * 100 + 90;
                // percent is drawn for every good, even when unused below, so each good consumes
                // exactly two draws and later prices don't shift.
                const int64_t percent = uniform(55, 98);
                // Goods with n = 3, 10, 17 and so on sell at market price and get no badge.
                // Otherwise the price truncates: 4590 at 80 % is 3672.
                good.priceFen = n % 7 == 3 ? good.marketFen : good.marketFen * percent / 100;
                good.list = "street";
                good.cid1 = cat.cid1;
                good.cid2 = cat.cid2;
                good.cid3 = kind.cid3;
                good.sort = n;
                catalogue.goods.push_back(std::move(good));
            }
        }
    }
}

// Materials list ware ids from the hot list (11002xx), the residents' list (11003xx) and the
// street (22000xx). Slot 14 has no materials, and slot 26 has zero width and height.
void addSlots(Catalogue& catalogue)
{
    const std::vector<std::string> grain = { "1100201", "1100202", "2200044" };
    const std::vector<std::string> farm = { "1100301", "1100302", "1100303" };
    const std::vector<std::string> appliances = { "1100203", "1100204", "1100208" };
    const std::vector<std::string> digital = { "1100210", "1100305" };
    catalogue.slots = {
        { 17, "首页促销一", 310, 176, { { "年货节 满199减100", "年货备齐，满199元立减100元", "tile/act17", grain } } },
        { 18, "首页促销二", 310, 176, { { "农资节 化肥直降", "复合肥每袋直降20元", "tile/act18", farm } } },
        { 7, "首页促销三", 310, 176, { { "家电下乡 补贴13%", "冰箱彩电洗衣机，补贴到手", "tile/act07", appliances } } },
        { 8, "首页促销四", 310, 176, { { "手机数码 分期免息", "老人机充电宝，分期零利息", "tile/act08", digital } } },
        { 36, "首页轮播", 640, 200,
            { { "栖槐乡村节", "好货下乡，天天低价，送货到村", "banner/b36a", grain },
                { "村民专享 9.9包邮", "日用百货9.9元起，合作点包邮", "banner/b36b", { "1100207", "2200066" } },
                { "推广员招募", "推广赚佣金，订单提成按月结算", "banner/b36c", {} } } },
        { 19, "特价三", 310, 176, { { "粮油特价 第二件半价", "米面粮油，第二件半价", "tile/act19", grain } } },
        { 20, "特价四", 310, 176,
            { { "厨房电器 限时抢", "电饭煲豆浆机，限时特价", "tile/act20", { "1100204", "1100208" } } } },
        { 21, "特价五", 310, 176, { { "洗护用品 买一送一", "抽纸洗衣粉，买一送一", "tile/act21", { "1100207" } } } },
        { 22, "特价六", 310, 176, { { "童装 换季清仓", "儿童棉服运动鞋，清仓价", "tile/act22", {} } } },
        { 23, "特价七", 310, 176, { { "零食大礼包 39元", "饼干瓜子糖果，一包装齐", "tile/act23", {} } } },
        { 24, "特价八", 310, 176,
            { { "农具 五金 工具节", "喷雾器铁锹锄头，工具节特惠", "tile/act24", { "1100303" } } } },
        { 25, "特价九", 310, 176,
            { { "摩托车配件 直降", "配件直降，合作点代安装", "tile/act25", {} },
                { "电瓶 以旧换新", "旧电瓶抵现金，换新更省心", "tile/act25b", { "1100206" } } } },
        { 26, "特价十（停用）", 0, 0, { { "已下线活动", "活动已结束", "tile/act26", {} } } },
        { 9, "品牌三", 310, 176, { { "海尔 品牌日", "海尔家电，品牌日特惠", "tile/brand09", { "1100203" } } } },
        { 10, "品牌四", 310, 176, { { "美的 品牌日", "美的厨电，品牌日特惠", "tile/brand10", { "1100204" } } } },
        { 11, "品牌五", 310, 176, { { "九阳 品牌日", "九阳豆浆机，品牌日特惠", "tile/brand11", { "1100208" } } } },
        { 12, "品牌六", 310, 176, { { "鲁花 品牌日", "鲁花花生油，品牌日特惠", "tile/brand12", { "1100202" } } } },
        { 13, "品牌七", 310, 176, { { "安踏 品牌日", "安踏运动鞋，品牌日特惠", "tile/brand13", { "1100209" } } } },
        { 14, "品牌八", 310, 176, {} },
        { 15, "品牌九", 310, 176, { { "雅迪 品牌日", "雅迪电动车，品牌日特惠", "tile/brand15", { "1100206" } } } },
        { 16, "品牌十", 310, 176, { { "心相印 品牌日", "心相印纸品，品牌日特惠", "tile/brand16", { "1100207" } } } },
    };
}

// A function-local static is initialised once, on the first call, and C++11 makes that
// initialisation thread-safe. The order of the add steps decides the order of goods.
const Catalogue& catalogue()
{
    // Constant data, built once for the program and never changed.
    static const Catalogue built = [] {
        Catalogue c;
        addListed(c, "rexiao", kHot, 1100201);
        addListed(c, "cunmin", kVillagers, 1100301);
        addStreet(c);
        addSlots(c);
        // Indexes stay valid however the returned value is moved or copied into the static.
        // emplace keeps the first index if a ware id repeats.
        for (size_t i = 0; i < c.goods.size(); ++i)
            c.goodAt.emplace(c.goods[i].wareId, i);
        return c;
    }();
    return built;
}

} // namespace

const std::vector<Good>& goods() { return catalogue().goods; }
const std::vector<StreetEntry>& street() { return catalogue().street; }
const std::vector<Slot>& slots() { return catalogue().slots; }

const Good* findGood(const std::string& wareId)
{
    const auto& c = catalogue();
    const auto found = c.goodAt.find(wareId);
    // The pointer refers into the static catalogue, which is never changed after it is built.
    return found == c.goodAt.end() ? nullptr : &c.goods[found->second];
}

const Material* findMaterial(int64_t slotId, size_t index)
{
    // A linear scan where the first slot with that id decides. An index past its materials, or an
    // unknown slot, gives null.
    for (const auto& slot : catalogue().slots)
        if (slot.id == slotId)
            return index < slot.materials.size() ? &slot.materials[index] : nullptr;
    return nullptr;
}

std::string goodPicture(const Good& good) { return "/img/goods/" + good.wareId + ".png"; }

std::string streetPicture(const StreetEntry& entry)
{
    // Both names use the entry id: entry 1, a category, gives "/img/street/cat1.png", and entry 2,
    // a kind, gives "/img/icon/kind2.png".
    return entry.parentId == 0 ? "/img/street/cat" + std::to_string(entry.id) + ".png"
                               : "/img/icon/kind" + std::to_string(entry.id) + ".png";
}

std::string discountText(const Good& good)
{
    // No badge without a positive market price or a real discount; this also keeps the division
    // below away from zero.
    if (good.marketFen <= 0 || good.priceFen >= good.marketFen)
        return {};
    // The price as a share of the market price in tenths, one decimal, rounded up when its
    // hundredth is not zero, as the application's own badge rounds it ("7.5折" is 75 %), so picture and badge agree.
    const int64_t perMille = good.priceFen * 1000 / good.marketFen;
    // 5990 against 7990 gives 749 per mille, which rounds up to 75 and shows "7.5折". 3672 against
    // 4590 gives exactly 800 and shows "8折". The floor of 1 shows a tiny ratio as "0.1折".
    const int64_t percent = std::max<int64_t>(perMille / 10 + (perMille % 10 != 0 ? 1 : 0), 1);
    // A price just under market can round up to 100, which would read "10折", so it gets no badge.
    if (percent >= 100)
        return {};
    return std::to_string(percent / 10) + (percent % 10 == 0 ? "" : "." + std::to_string(percent % 10)) + "折";
}

PictureSize pictureSize(const std::string& kind)
{
    if (kind == "banner")
        return { 640, 200 };
    if (kind == "tile")
        return { 310, 176 };
    if (kind == "street")
        return { 640, 240 };
    if (kind == "icon")
        return { 96, 96 };
    // Any other kind, "goods" included, gets 200 × 200.
    return { 200, 200 };
}

std::string yuanText(int64_t fen)
{
    char text[32];
    // The sign is printed separately, and both parts use the absolute value, so -5 gives "-0.05".
    std::snprintf(text, sizeof text, "%s%lld.%02lld", fen < 0 ? "-" : "", static_cast<long long>(std::llabs(fen) / 100),
        static_cast<long long>(std::llabs(fen) % 100));
    return text;
}

} // namespace backend::DemoGoods
