// The units assembly as far as the chart wrapper needs it: item types and
// units of the units library, whose integer values pass unchanged to the chart.
namespace Norhaven.Generic.Velmora.QTY
{
    public enum qtyItem
    {
        ITEM_UNDEFINED = 999,
        ITEM_WATER_LEVEL = 100000,
        ITEM_WATER_DEPTH = 100001,
        ITEM_TIME = 100013,
        ITEM_GEOGRAPHIC_COORDINATE = 100157,
        ITEM_PROJECTED_COORDINATE = 100183,
    }

    public enum qtyUnit
    {
        UNIT_UNDEFINED = 0,
        UNIT_METER = 1000,
        UNIT_KILOMETER = 1001,
        UNIT_METER_PER_SEC = 2000,
        UNIT_SECOND = 1400,
    }
}
