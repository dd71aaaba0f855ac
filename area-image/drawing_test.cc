/*
 * Tests read_drawing() on small drawings written out as strings, one line for a code and one for
 * its value. The first test takes one drawing through the TABLES, BLOCKS and ENTITIES sections and
 * checks where its parts end up; the second leaves the sections out.
 */
#include "area-image/drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "common/reader.h"

namespace area_image {
namespace {

// The reader lives only for this call; the tests go on using the Drawing after it is gone.
Drawing read(const std::string& bytes) {
  common::ByteReader reader(bytes);
  return read_drawing(reader);
}

TEST(ReadDrawing, LayersBlocksAndModelSpace) {
  const Drawing drawing = read(
      "0\nSECTION\n2\nTABLES\n"
      "0\nLAYER\n2\nShown\n62\n3\n70\n0\n"
      "0\nLAYER\n2\nOff\n62\n-5\n"
      "0\nLAYER\n2\nFrozen\n62\n1\n70\n1\n"
      "0\nENDSEC\n"
      "0\nSECTION\n2\nBLOCKS\n"
      "0\nBLOCK\n2\nTree\n10\n1\n20\n2\n0\nCIRCLE\n40\n1\n0\nENDBLK\n"
      "0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nPOLYLINE\n70\n1\n0\nVERTEX\n10\n1\n0\nVERTEX\n10\n2\n0\nSEQEND\n"
      "0\nINSERT\n2\nTREE\n66\n1\n0\nATTRIB\n1\nA\n0\nSEQEND\n"
      "0\nVERTEX\n10\n9\n"
      "0\nLINE\n8\nShown\n10\n1.5\n10\n%\n"
      "0\nENDSEC\n0\nEOF\n0\nLINE\n");
  ASSERT_EQ(3u, drawing.layers.size());
  EXPECT_TRUE(drawing.layers.at("shown").shown);
  EXPECT_EQ(3, drawing.layers.at("shown").colour);
  // The layer "Off" has no code 70, so its negative colour alone hides it; "Frozen" has a positive
  // colour, so its flag alone does.
  EXPECT_FALSE(drawing.layers.at("off").shown);
  EXPECT_FALSE(drawing.layers.at("frozen").shown);

  ASSERT_EQ(1u, drawing.blocks.size());
  // Defined as "Tree" and found as "tree", since the keys are lower-cased.
  const Block& tree = drawing.blocks.at("tree");
  EXPECT_EQ(1, tree.base_x);
  EXPECT_EQ(2, tree.base_y);
  ASSERT_EQ(1u, tree.entities.size());
  EXPECT_EQ("CIRCLE", tree.entities[0].type);

  // The VERTEX entities belong to their POLYLINE and the ATTRIB to its
  // INSERT; a VERTEX after a SEQEND stands alone; nothing after EOF.
  ASSERT_EQ(4u, drawing.entities.size());
  EXPECT_EQ("POLYLINE", drawing.entities[0].type);
  EXPECT_EQ(2u, drawing.entities[0].owns.size());
  EXPECT_EQ(2, drawing.entities[0].owns[1].number(10));
  EXPECT_EQ("INSERT", drawing.entities[1].type);
  ASSERT_EQ(1u, drawing.entities[1].owns.size());
  EXPECT_EQ("ATTRIB", drawing.entities[1].owns[0].type);
  EXPECT_EQ("VERTEX", drawing.entities[2].type);
  EXPECT_TRUE(drawing.entities[2].owns.empty());
  const Entity& line = drawing.entities[3];
  EXPECT_EQ("Shown", line.layer());
  EXPECT_EQ(1.5, line.number(10));  // the first of two code-10 groups
  EXPECT_EQ("0", drawing.entities[0].layer());
  // The LINE has no code 11, so the fallback comes back.
  EXPECT_EQ(7, line.number(11, 7));
}

TEST(ReadDrawing, EntitiesOutsideSectionsAreModelSpace) {
  // With no SECTION read, the section name is still empty, which counts as model space.
  const Drawing drawing = read("0\nLINE\n10\n1\n0\nCIRCLE\n40\n%x\n");
  ASSERT_EQ(2u, drawing.entities.size());
  EXPECT_EQ(4, drawing.entities[1].number(40, 4));  // no valid number
}

}  // namespace
}  // namespace area_image
