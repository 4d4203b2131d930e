#include "interchange/network_evaluation.h"

#include <cmath>

#include <gtest/gtest.h>

namespace kintrace::interchange {
namespace {

GoldStandard goldFrom(const std::string& text) {
  DelimitedTable table;
  LabelledMatrix matrix;
  GoldStandard gold;
  EXPECT_TRUE(parseDelimitedTable(text, "gold.tsv", table).ok());
  Status status = readLabelledMatrix(table, matrix);
  EXPECT_TRUE(status.ok()) << status.message();
  status = goldStandardFromMatrix(matrix, "gold.tsv", gold);
  EXPECT_TRUE(status.ok()) << status.message();
  return gold;
}

TEST(GoldStandard, LayoutsWithAndWithoutRowNamesGiveTheSameMatrix) {
  const GoldStandard plain = goldFrom("A\tB\tC\n0\t1\t0\n-1\t0\t0\n0\t1\t1\n");
  const GoldStandard named = goldFrom("A\tB\tC\nC\t0\t1\t1\nA\t0\t1\t0\nB\t-1\t0\t0\n");
  const GoldStandard corner = goldFrom("target\\regulator\tA\tB\tC\nA\t0\t1\t0\nB\t-1\t0\t0\n"
                                       "C\t0\t1\t1\n");
  for (const GoldStandard* gold : {&plain, &named, &corner}) {
    EXPECT_EQ(gold->geneNames, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(gold->signedLinks);
    EXPECT_EQ(gold->links(1, 2), 1.0);
    EXPECT_EQ(gold->links(2, 1), -1.0);
    EXPECT_EQ(gold->links(3, 3), 1.0);
    EXPECT_EQ(gold->links(1, 3), 0.0);
  }
}

TEST(GoldStandard, NumericGeneIdentifiersAsRowNames) {
  const GoldStandard gold = goldFrom("7157\t472\n472\t1\t0\n7157\t0\t0\n");
  EXPECT_EQ(gold.geneNames, (std::vector<std::string>{"7157", "472"}));
  EXPECT_EQ(gold.links(2, 1), 1.0);  // row 472, column 7157
  EXPECT_EQ(gold.links(1, 1), 0.0);
}

TEST(GoldStandard, RefusesValuesOtherThanMinusOneZeroOne) {
  DelimitedTable table;
  LabelledMatrix matrix;
  GoldStandard gold;
  ASSERT_TRUE(parseDelimitedTable("A\tB\n0\t0.5\n0\t0\n", "g.tsv", table).ok());
  ASSERT_TRUE(readLabelledMatrix(table, matrix).ok());
  Status status = goldStandardFromMatrix(matrix, "g.tsv", gold);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("target A and regulator B is 0.5"), std::string::npos)
      << status.message();
}

// A name-headed matrix that does not hold together is refused, naming the line and what is wrong.
TEST(LabelledMatrix, RefusesMatricesThatDoNotHoldTogether) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"RowTooLongForTheHeader", "A\tB\nA\t0\t1\t2\n", "line 2: a row of 4 cells"},
      {"EmptyName", "A\t\tB\n0\t0\t0\n0\t0\t0\n0\t0\t0\n",
       "line 1, column 2: empty name in the header"},
      {"RepeatedName", "A\tA\n0\t0\n0\t0\n", "line 1: the name A appears twice"},
      {"TooFewRows", "A\tB\n0\t0\n", "1 rows below the header, expected one per name (2)"},
      {"ShortRow", "A\tB\n0\t0\n0\n", "line 3: 1 cells, expected 2"},
      {"UnknownRowName", "A\tB\nA\t0\t0\nC\t0\t0\n", "line 3, column 1: row name C is not"},
      {"SecondRowForAName", "A\tB\nA\t0\t0\nA\t0\t0\n", "line 3, column 1: a second row for A"},
      {"NotANumber", "A\tB\nA\t0\tx\nB\t0\t0\n", "line 2, column 3 (B): \"x\" is not a number"},
      {"Missing", "A\tB\n0\t\n0\t0\n", "line 2, column 2 (B): missing value"},
  };
  for (const Case& c : cases) {
    DelimitedTable table;
    ASSERT_TRUE(parseDelimitedTable(c.text, "m.tsv", table).ok()) << c.name;
    LabelledMatrix matrix;
    const Status status = readLabelledMatrix(table, matrix);
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_NE(status.message().find(c.message), std::string::npos)
        << c.name << ": " << status.message();
  }
}

TEST(NetworkEvaluation, ScoresTheGeneBlockOverDistinctPairs) {
  // Gold over 3 genes (rows = target): B -> A activates, A -> B represses, C -> C self-link.
  const GoldStandard gold = goldFrom("A\tB\tC\n0\t1\t0\n-1\t0\t0\n0\t0\t1\n");
  // Network of 3 genes and 1 input row. Off-diagonal gene pairs and their |weight|:
  // (A<-B) 0.9 true, (B<-A) 0.5 true but positive (wrong sign), (C<-A) 0.5, (A<-C) 0.0000001,
  // (B<-C) 0, (C<-B) 0. The input column and the diagonal must not count.
  Matrix network(4, 4);
  network(1, 2) = 0.9;
  network(2, 1) = 0.5;
  network(3, 1) = -0.5;
  network(1, 3) = 0.0000001;
  network(3, 3) = 5.0;
  network(1, 4) = 7.0;
  NetworkEvaluation evaluation;
  Status status = evaluateNetwork(network, gold, 0.000001, nullptr, evaluation);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(evaluation.geneCount, 3);
  EXPECT_EQ(evaluation.pairCount, 6);
  EXPECT_EQ(evaluation.trueLinkCount, 2);
  EXPECT_EQ(evaluation.ignoredGoldSelfLinks, 1);
  // Ranking 0.9 T | 0.5 T F | 1e-7 F | 0 F F. AUROC: T(0.9) beats 4, T(0.5) beats 3 and ties 1:
  // 7.5 / 8. AUPR: precisions 1 and 2 / 3 (the tie brings its negative): (1 + 2/3) / 2.
  EXPECT_NEAR(evaluation.ranking.auroc, 7.5 / 8.0, 1e-12);
  EXPECT_NEAR(evaluation.ranking.aupr, (1.0 + 2.0 / 3.0) / 2.0, 1e-12);
  EXPECT_EQ(evaluation.keptLinkCount, 3);
  EXPECT_EQ(evaluation.keptTrueLinkCount, 2);
  EXPECT_DOUBLE_EQ(evaluation.precision, 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(evaluation.recall, 1.0);
  EXPECT_TRUE(evaluation.signedGold);
  EXPECT_EQ(evaluation.rightSignCount, 1);
}

// Ranking scores given (confidences, say) reorder the pairs for AUROC and AUPR only; the kept
// links and their precision stay those of the weights.
TEST(NetworkEvaluation, RanksByTheScoresGiven) {
  const GoldStandard gold = goldFrom("A\tB\tC\n0\t1\t0\n-1\t0\t0\n0\t0\t1\n");
  Matrix network(4, 4);
  network(1, 2) = 0.9;   // A<-B, true
  network(2, 1) = 0.5;   // B<-A, true
  network(3, 1) = -0.5;  // C<-A, false
  Matrix scores(4, 4);
  scores(1, 2) = 1.0;
  scores(2, 1) = 2.0;
  scores(3, 1) = 3.0;
  scores(3, 3) = 50.0;   // the diagonal and the input column never count
  scores(1, 4) = 100.0;
  NetworkEvaluation evaluation;
  ASSERT_TRUE(evaluateNetwork(network, gold, 0.000001, nullptr, evaluation, &scores).ok());
  // Ranking 3 F | 2 T | 1 T | 0 F F F: each true pair beats 3 of the 4 others: 6 / 8. Precisions
  // at the true pairs 1/2 and 2/3.
  EXPECT_NEAR(evaluation.ranking.auroc, 0.75, 1e-12);
  EXPECT_NEAR(evaluation.ranking.aupr, (0.5 + 2.0 / 3.0) / 2.0, 1e-12);
  EXPECT_EQ(evaluation.keptLinkCount, 3);
  EXPECT_EQ(evaluation.keptTrueLinkCount, 2);
  // Ranked by |weight| instead: 0.9 T | 0.5 T F | 0 F F F.
  ASSERT_TRUE(evaluateNetwork(network, gold, 0.000001, nullptr, evaluation).ok());
  EXPECT_NEAR(evaluation.ranking.auroc, 7.5 / 8.0, 1e-12);
}

TEST(NetworkEvaluation, FindsGoldGenesByNameWhenNamesAreGiven) {
  const GoldStandard gold = goldFrom("A\tB\n0\t1\n0\t0\n");
  // Network variables in the order B, X, A (9-character padded names as the reader gives them).
  const std::vector<std::string> names = {"B        ", "X        ", "A        "};
  Matrix network(3, 3);
  network(3, 1) = 0.4;  // B -> A, the gold link
  network(1, 3) = 0.1;  // A -> B
  NetworkEvaluation evaluation;
  ASSERT_TRUE(evaluateNetwork(network, gold, 0.000001, &names, evaluation).ok());
  EXPECT_DOUBLE_EQ(evaluation.ranking.auroc, 1.0);
  EXPECT_EQ(evaluation.keptTrueLinkCount, 1);
  EXPECT_FALSE(evaluation.signedGold);

  const std::vector<std::string> without = {"B", "X", "Y"};
  Status status = evaluateNetwork(network, gold, 0.000001, &without, evaluation);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("gold gene A"), std::string::npos);
}

TEST(NetworkEvaluation, RefusesANetworkSmallerThanTheGoldOrAGoldWithoutLinks) {
  const GoldStandard gold = goldFrom("A\tB\tC\n0\t1\t0\n0\t0\t0\n0\t0\t0\n");
  NetworkEvaluation evaluation;
  EXPECT_FALSE(evaluateNetwork(Matrix(2, 2), gold, 0.0, nullptr, evaluation).ok());
  const GoldStandard empty = goldFrom("A\tB\n0\t0\n0\t0\n");
  Status status = evaluateNetwork(Matrix(2, 2), empty, 0.0, nullptr, evaluation);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("no link"), std::string::npos);
}

}  // namespace
}  // namespace kintrace::interchange
