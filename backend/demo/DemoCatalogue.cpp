#include "backend/demo/DemoCatalogue.h"

#include <map>

#include "backend/pages/RetailerPages.h"

namespace backend {
namespace {

struct Good {
    const char* name;
    int64_t priceFen;
    int64_t marketFen;
};

const std::vector<Good> kHot
    = { { "金龙鱼 优质东北大米 10kg", 5990, 7990 }, { "鲁花 5S压榨一级花生油 5L", 12990, 15990 },
          { "海尔 232升三门冰箱", 169900, 199900 }, { "美的 电压力锅 5L 智能预约", 29900, 39900 },
          { "得力 学生文具套装", 2990, 2990 }, { "雅迪 电动自行车 48V", 219900, 259900 },
          { "心相印 抽纸 24包整箱", 4590, 5990 }, { "九阳 豆浆机 破壁免滤", 39900, 59900 },
          { "安踏 男子运动鞋", 15900, 29900 }, { "小米 充电宝 10000mAh", 7900, 9900 } };

const std::vector<Good> kVillagers = { { "复合肥 45% 50kg 农用", 14500, 16800 }, { "玉米种子 郑单958 2kg", 6500, 7800 },
    { "电动喷雾器 16L 锂电", 18900, 25900 }, { "太阳能热水器 18管", 219900, 259900 },
    { "老人手机 大字大声 双卡", 12900, 19900 }, { "加厚保暖棉被 2kg", 8900, 15900 } };

struct Material {
    const char* name;
    const char* image; // kind/name
};

struct Slot {
    int64_t id;
    const char* name;
    int width;
    int height;
    std::vector<Material> materials;
};

const std::vector<Slot> kSlots = {
    { 17, "首页促销一", 310, 176, { { "年货节 满199减100", "tile/act17" } } },
    { 18, "首页促销二", 310, 176, { { "农资节 化肥直降", "tile/act18" } } },
    { 7, "首页促销三", 310, 176, { { "家电下乡 补贴13%", "tile/act07" } } },
    { 8, "首页促销四", 310, 176, { { "手机数码 分期免息", "tile/act08" } } },
    { 36, "首页轮播", 640, 200,
        { { "栖槐乡村节", "banner/b36a" }, { "村民专享 9.9包邮", "banner/b36b" }, { "推广员招募", "banner/b36c" } } },
    { 19, "特价三", 310, 176, { { "粮油特价 第二件半价", "tile/act19" } } },
    { 20, "特价四", 310, 176, { { "厨房电器 限时抢", "tile/act20" } } },
    { 21, "特价五", 310, 176, { { "洗护用品 买一送一", "tile/act21" } } },
    { 22, "特价六", 310, 176, { { "童装 换季清仓", "tile/act22" } } },
    { 23, "特价七", 310, 176, { { "零食大礼包 39元", "tile/act23" } } },
    { 24, "特价八", 310, 176, { { "农具 五金 工具节", "tile/act24" } } },
    { 25, "特价九", 310, 176, { { "摩托车配件 直降", "tile/act25" }, { "电瓶 以旧换新", "tile/act25b" } } },
    { 26, "特价十（停用）", 0, 0, { { "已下线活动", "tile/act26" } } },
    { 9, "品牌三", 310, 176, { { "海尔 品牌日", "tile/brand09" } } },
    { 10, "品牌四", 310, 176, { { "美的 品牌日", "tile/brand10" } } },
    { 11, "品牌五", 310, 176, { { "九阳 品牌日", "tile/brand11" } } },
    { 12, "品牌六", 310, 176, { { "鲁花 品牌日", "tile/brand12" } } },
    { 13, "品牌七", 310, 176, { { "安踏 品牌日", "tile/brand13" } } },
    { 14, "品牌八", 310, 176, {} },
    { 15, "品牌九", 310, 176, { { "雅迪 品牌日", "tile/brand15" } } },
    { 16, "品牌十", 310, 176, { { "心相印 品牌日", "tile/brand16" } } },
};

struct Kind {
    const char* name;
    const char* cid3;
    int goods;
    std::vector<const char*> stems;
};

struct Category {
    const char* name;
    const char* remark;
    const char* cid1;
    const char* cid2;
    std::vector<Kind> kinds;
};

const std::vector<Category> kStreet = {
    { "爱心专区", "扶贫助农 好物直达", "1320", "1581",
        { { "山货特产", "1590", 26, { "农家土蜂蜜", "野生香菇", "核桃仁", "红枣", "黑木耳" } },
            { "扶贫水果", "1591", 12, { "赣南脐橙", "砀山酥梨", "洛川苹果" } },
            { "杂粮", "1592", 8, { "小米", "绿豆", "红小豆", "荞麦面" } } } },
    { "生活超市", "日用百货 一站购齐", "1316", "1381",
        { { "粮油调味", "2675", 34, { "东北大米", "花生油", "生抽酱油", "挂面", "食盐" } },
            { "纸品清洁", "1671", 21, { "抽纸", "洗衣粉", "洗洁精", "卷纸" } },
            { "休闲零食", "1583", 15, { "饼干", "瓜子", "方便面", "糖果" } },
            { "饮料冲调", "1585", 9, { "矿泉水", "奶粉", "麦片" } } } },
    { "农资农具", "良种好肥 丰收保障", "12473", "12474",
        { { "化肥", "12475", 23, { "复合肥", "尿素", "有机肥" } },
            { "种子", "12476", 14, { "玉米种子", "小麦种子", "蔬菜种子" } },
            { "农具", "12477", 11, { "喷雾器", "铁锹", "锄头", "水管" } } } },
    { "服饰鞋包", "换季上新 实惠好穿", "1315", "1342",
        { { "男装", "1349", 18, { "夹克", "衬衫", "运动裤" } },
            { "女装", "1350", 18, { "针织衫", "连衣裙", "羽绒服" } },
            { "鞋靴", "1351", 12, { "运动鞋", "棉鞋", "雨靴" } } } },
    { "母婴童装", "宝宝用品 放心选购", "1319", "1523",
        { { "奶粉", "1524", 10, { "婴儿奶粉", "成长奶粉" } }, { "尿裤湿巾", "1525", 10, { "纸尿裤", "婴儿湿巾" } },
            { "童装", "1526", 16, { "儿童棉服", "儿童运动鞋", "儿童内衣" } } } },
};

// Slots whose first material is an affiliate click, and the hot good it lands on.
const std::map<int64_t, std::string> kAffiliateGoods = { { 18, "1100202" }, { 19, "1100203" }, { 21, "1100206" } };

const std::vector<const char*> kVariants = { "经济装", "家庭装", "精选", "特惠装", "大包装", "优选" };

void seedHot(SQLite::Database& db)
{
    SQLite::Statement q(db,
        "INSERT INTO hot_goods (list, ware_id, ware_name, image, url, qh_price_fen, "
        "m_price_fen, sort) VALUES (?,?,?,?,?,?,?,?)");
    const auto insert = [&](const char* list, const std::vector<Good>& goods, int firstId) {
        for (size_t i = 0; i < goods.size(); ++i) {
            const std::string id = std::to_string(firstId + static_cast<int>(i));
            q.bind(1, list);
            q.bind(2, id);
            q.bind(3, goods[i].name);
            q.bind(4, "/img/goods/" + id + ".png");
            // One hot good has no page yet; its tap answers "敬请期待".
            q.bind(5, std::string(list) == "rexiao" && i == 4 ? "" : RetailerPages::itemPageAddress(id));
            q.bind(6, goods[i].priceFen);
            q.bind(7, goods[i].marketFen);
            q.bind(8, static_cast<int>(i));
            q.exec();
            q.reset();
        }
    };
    insert("rexiao", kHot, 1100201);
    insert("cunmin", kVillagers, 1100301);
}

void seedSlots(SQLite::Database& db)
{
    SQLite::Statement s(db, "INSERT INTO ad_slots (slot_id, name, width, height) VALUES (?,?,?,?)");
    SQLite::Statement m(db,
        "INSERT INTO ad_materials (slot_id, name, image, union_url, click_url, sort) "
        "VALUES (?,?,?,?,?,?)");
    for (const auto& slot : kSlots) {
        s.bind(1, slot.id);
        s.bind(2, slot.name);
        s.bind(3, slot.width);
        s.bind(4, slot.height);
        s.exec();
        s.reset();
        for (size_t i = 0; i < slot.materials.size(); ++i) {
            const std::string image = slot.materials[i].image;
            m.bind(1, slot.id);
            m.bind(2, slot.materials[i].name);
            m.bind(3, "/img/" + image + ".png");
            m.bind(4, "/m/union/" + std::to_string(slot.id) + "-" + std::to_string(i) + ".html");
            // The brand slot 16 has a material without a page: its tap answers "敬请期待". A few
            // materials are affiliate clicks that land on a hot good's item page.
            std::string clickUrl = "/m/act/" + std::to_string(slot.id) + "-" + std::to_string(i) + ".html";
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

void seedStreet(SQLite::Database& db, DemoWorld& world)
{
    SQLite::Statement c(db,
        "INSERT INTO street_categories (id, parent_id, name, icon, remark, cid1s, "
        "cid2s, cid3s, sort) VALUES (?,?,?,?,?,?,?,?,?)");
    SQLite::Statement g(db,
        "INSERT INTO street_goods (ware_id, ware_name, image, url, qh_price_fen, "
        "m_price_fen, cid1, cid2, cid3, sort) VALUES (?,?,?,?,?,?,?,?,?,?)");
    int64_t categoryId = 1;
    int64_t wareId = 2200001;
    for (size_t ci = 0; ci < kStreet.size(); ++ci) {
        const Category& cat = kStreet[ci];
        const int64_t parent = categoryId++;
        std::string cid3s;
        for (const auto& kind : cat.kinds) {
            if (!cid3s.empty())
                cid3s += ',';
            cid3s += kind.cid3;
        }
        c.bind(1, parent);
        c.bind(2);
        c.bind(3, cat.name);
        c.bind(4, "/img/street/cat" + std::to_string(parent) + ".png");
        c.bind(5, cat.remark);
        c.bind(6, cat.cid1);
        c.bind(7, cat.cid2);
        c.bind(8, cid3s);
        c.bind(9, static_cast<int>(ci));
        c.exec();
        c.reset();
        for (size_t ki = 0; ki < cat.kinds.size(); ++ki) {
            const Kind& kind = cat.kinds[ki];
            const int64_t kindId = categoryId++;
            c.bind(1, kindId);
            c.bind(2, parent);
            c.bind(3, kind.name);
            c.bind(4, "/img/icon/kind" + std::to_string(kindId) + ".png");
            c.bind(5, std::string(cat.name) + "·" + kind.name);
            c.bind(6, cat.cid1);
            c.bind(7, cat.cid2);
            c.bind(8, kind.cid3);
            c.bind(9, static_cast<int>(ki));
            c.exec();
            c.reset();
            for (int n = 0; n < kind.goods; ++n) {
                const std::string id = std::to_string(wareId++);
                const std::string name = std::string(kind.stems[n % kind.stems.size()]) + " "
                    + kVariants[(n / kind.stems.size()) % kVariants.size()];
                const int64_t market = world.uniform(10, 600) * 100 + 90;
                const int64_t price = n % 7 == 3 ? market : market * world.uniform(55, 98) / 100;
                g.bind(1, id);
                g.bind(2, name);
                g.bind(3, "/img/goods/" + id + ".png");
                g.bind(4, RetailerPages::itemPageAddress(id));
                g.bind(5, price);
                g.bind(6, market);
                g.bind(7, cat.cid1);
                g.bind(8, cat.cid2);
                g.bind(9, kind.cid3);
                g.bind(10, n);
                g.exec();
                g.reset();
            }
        }
    }
}

} // namespace

void DemoCatalogue::seed(SQLite::Database& db, DemoWorld& world)
{
    seedHot(db);
    seedSlots(db);
    seedStreet(db, world);
}

} // namespace backend
