using System;
using System.Collections.Generic;
using Norhaven.Chart.Map;
using NUnit.Framework;

namespace NorhavenChartMapTests
{
    [TestFixture]
    public class ParticleTest
    {
        private string _file;

        [TestFixtureSetUp]
        public void WriteTrack() { _file = ParticleFiles.Write(TestSupport.Folder("Particles"), "track.xml"); }

        private ParticleData Read()
        {
            ParticleData data = new ParticleData();
            using (ProgressSocket socket = new ProgressSocket())
                Assert.IsTrue(data.ReadData(_file, socket));
            return data;
        }

        [Test]
        public void ReadDataFillsClassesParticlesAndValues()
        {
            using (ParticleData data = Read())
            {
                Assert.IsFalse(data.IsEmpty());
                Assert.AreEqual(1, data.GetParticleClassCount());
                Assert.AreEqual(ParticleFiles.TimeSteps, data.GetTimeStepCount());
                Assert.AreEqual(3600.0, data.GetTimeStepSize());
                Assert.AreEqual(3UL, data.GetParticleCount());
                ParticleClass cls = data.GetParticleClass(1);
                Assert.AreEqual("Drifters", cls.Name);
                Assert.AreEqual(3, cls.VariableCount);
                Assert.AreEqual(2, cls.VariableNameToIndex("Depth"));
                Assert.AreEqual(-1, cls.VariableNameToIndex("Speed"));
                Assert.AreEqual("Depth", cls.GetVariable(2).GetText(ParticleVariable.ETextType.E_TEXT_CODE));
                Particle p2 = cls.FindParticle(2);
                Assert.AreEqual(2, p2.Id);
                Assert.AreEqual(ParticleFiles.X(2, 3), p2.op_FunctionCall(3, 0));
                Assert.AreEqual(ParticleFiles.Depth(2, 3), p2.op_FunctionCall(3, 2), 1e-9);
                Assert.Throws<ArgumentOutOfRangeException>(() => p2.op_FunctionCall(ParticleFiles.TimeSteps, 0));
                Assert.Throws<ArgumentOutOfRangeException>(() => cls.GetVariable(3));
            }
        }

        [Test]
        public void ViewsCanBeDisposedWithoutTouchingTheData()
        {
            using (ParticleData data = Read())
            {
                ParticleClass cls = data.GetParticleClass(1);
                List<Particle> particles = cls.GetParticleVector();
                Assert.AreEqual(3, particles.Count);
                CollectionAssert.AreEqual(new[] { 1, 2, 3 }, particles.ConvertAll(p => p.Id));
                particles.ForEach(p => p.Dispose());
                cls.GetVariable(0).Dispose();
                cls.Dispose();
                Assert.Throws<ObjectDisposedException>(() => { string n = cls.Name; });
                Assert.AreEqual("Drifters", data.GetParticleClass(1).Name);
                Assert.AreEqual(3UL, data.GetParticleClass(1).ParticleCount);
                // A class number the data do not have gives a view of nothing.
                Assert.Throws<ObjectDisposedException>(() => { string n = data.GetParticleClass(2).Name; });
            }
        }

        [Test]
        public void SetDataReturnsAViewOfThePreviousData()
        {
            using (ParticleData first = Read())
            using (ParticleData second = Read())
            using (ParticleTrackOverlay tracks = new ParticleTrackOverlay())
            {
                ParticleData none = tracks.SetData(first);
                Assert.Throws<ObjectDisposedException>(() => none.IsEmpty());
                ParticleData previous = tracks.SetData(second);
                Assert.IsFalse(previous.IsEmpty());
                previous.Dispose();
                Assert.IsFalse(first.IsEmpty(), "disposing the view leaves the data to their owner");
                tracks.SetTrackLength(ParticleTrackOverlay.TrackLength.E_CURRENT_TSTEP_WITH_TAIL, 2);
                ParticleTrackOverlay.TrackLength length = ParticleTrackOverlay.TrackLength.E_TOTAL;
                int tail = 0;
                tracks.GetTrackLength(ref length, ref tail);
                Assert.AreEqual(ParticleTrackOverlay.TrackLength.E_CURRENT_TSTEP_WITH_TAIL, length);
                Assert.AreEqual(2, tail);
                Assert.IsTrue(tracks.SelectClassByNum(0));
                Assert.IsFalse(tracks.SelectClassByNum(1));
                using (SegmentPresentation style = tracks.GetTrackStyle()) style.Color = 0x0000FF;
                using (SegmentPresentation style = tracks.GetTrackStyle()) Assert.AreEqual(0x0000FFu, style.Color);
            }
        }

        [Test]
        public void InstantaneousOverlaySelections()
        {
            using (ParticleData data = Read())
            using (ParticleInstantaneousOverlay positions = new ParticleInstantaneousOverlay())
            {
                positions.SetData(data);
                Assert.IsTrue(positions.SelectClassByNum(0));
                positions.SelectedColorVariable = 2;
                positions.ScaleFactor = 2.5;
                Assert.AreEqual(2, positions.SelectedColorVariable);
                Assert.AreEqual(2.5, positions.ScaleFactor);
                Assert.IsTrue(positions.SetCurrentTimeStep(1));
                positions.CreateAutoScaledRainbowPalette();
                Assert.IsNotNull(positions.Palette);
            }
        }

        [Test]
        public void FreeStandingVariableAndTheDeleteValue()
        {
            using (ParticleVariable v = new ParticleVariable())
            {
                v.SetText(ParticleVariable.ETextType.E_TEXT_NAME, "Speed");
                v.SetQtyItem(100000);
                v.ScanMinMax(3.0);
                v.ScanMinMax(-1.0);
                Assert.AreEqual("Speed", v.GetText(ParticleVariable.ETextType.E_TEXT_NAME));
                Assert.AreEqual(100000, v.GetQtyItem());
                Assert.AreEqual(-1.0, v.GetMin());
                Assert.AreEqual(3.0, v.GetMax());
            }
            double before = Particle.GetDeletedValue();
            try
            {
                Particle.SetDeletedValue(-7.0);
                Assert.AreEqual(-7.0, Particle.GetDeletedValue());
            }
            finally
            {
                Particle.SetDeletedValue(before);
            }
            using (ParticleFileXmlNode node = new ParticleFileXmlNode()) { }
        }
    }
}
