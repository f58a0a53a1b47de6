using System;
using System.Collections.Generic;
using System.Linq;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class LayerTest
    {
        // Two columns of three prisms over the unit square; node (v, level) has
        // number 4 v + level + 1 and z = level - 3; element i holds 10 i + 1.
        private static GrduVolume2Layer Layered(out float[] item)
        {
            double[] px = { 0, 1, 1, 0 }, py = { 0, 0, 1, 1 };
            List<double> x = new List<double>(), y = new List<double>();
            List<float> z = new List<float>();
            for (int v = 0; v < 4; ++v)
                for (int level = 0; level < 4; ++level)
                {
                    x.Add(px[v]);
                    y.Add(py[v]);
                    z.Add(level - 3);
                }
            List<int[]> elements = new List<int[]>();
            foreach (int[] c in new[] { new[] { 0, 1, 2 }, new[] { 0, 2, 3 } })
                for (int level = 0; level < 3; ++level)
                    elements.Add(c.Select(v => 4 * v + level + 1).Concat(c.Select(v => 4 * v + level + 2)).ToArray());
            item = Enumerable.Range(0, 6).Select(i => 10f * i + 1).ToArray();
            GrduVolume2Layer layer = new GrduVolume2Layer();
            layer.SetNodesAndElements(16, 6, x.ToArray(), y.ToArray(), z.ToArray(), elements.ToArray());
            return layer;
        }

        [Test]
        public void LayerComesBackAsNewArraysAfterTheHostsArraysChange()
        {
            float[] item;
            using (GrduVolume2Layer layer = Layered(out item))
            {
                layer.AddItem(item);
                // The native side holds its own copy: the host may reuse its array.
                for (int i = 0; i < item.Length; ++i) item[i] = -1;
                layer.ExtractLayer(1);
                Assert.AreEqual(2, layer.GetLayerElementCount());
                Assert.AreEqual(4, layer.GetLayerNodeCount());
                CollectionAssert.AreEqual(new[] { 21f, 51f }, layer.GetLayerItem(0));
                CollectionAssert.AreEqual(new[] { 3, 3 }, layer.GetLayerElementNode());
                int[] ids = layer.GetLayerElementNodeID();
                Assert.AreEqual(layer.GetLayerElementNode().Sum(), ids.Length);
                CollectionAssert.AreEqual(new[] { 1, 2, 3, 1, 3, 4 }, ids);
                CollectionAssert.AreEqual(new[] { 0f, 0f, 0f, 0f }, layer.GetLayerNodeZ());
                Assert.AreEqual(1.0, layer.GetLayerNodeX()[1]);
                Assert.Throws<ArgumentOutOfRangeException>(() => layer.GetLayerItem(1));
            }
        }

        [Test]
        public void ClearNeedsANewMeshAndBadTablesAreRefused()
        {
            float[] item;
            using (GrduVolume2Layer layer = Layered(out item))
            {
                Assert.Throws<ArgumentException>(() => layer.AddItem(new float[5]));
                Assert.Throws<ArgumentException>(() => layer.SetNodesAndElements(2, 1, new[] { 0.0, 1.0 }, new[] { 0.0, 1.0 }, new float[2], new[] { new[] { 1, 2, 3 } }));
                layer.Clear();
                Assert.AreEqual(0, layer.GetLayerElementCount());
                Assert.Throws<ArgumentException>(() => layer.ExtractLayer(1));
                layer.Dispose();
                layer.Dispose();
                Assert.Throws<ObjectDisposedException>(() => layer.GetItemCount());
            }
        }
    }
}
