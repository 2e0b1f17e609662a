#pragma once
// Scoring's choice among an item's largest groups. Groups of one size are equally good
// matches, and which of them comes first follows from the order of the paper's entities
// and from copies drawn over others; so scoring keeps the one whose objects' details score
// best, the first of equals.
//
// Entities whose box centres coincide stand in every relation alike, as relations read
// only centres (so do centres a relation of two objects of one centre takes for one place,
// where the group's relation tests answer alike): within a group, the objects at one such place may
// take any of their candidates there (every entity the scan handed their bucket at that place,
// whichever groups splitting kept) and the group stays one of the same size. So may an object
// the group leaves out in place of one it holds, where the two have one centre in the sample and
// every relation of both is a centre translation (a hole and its chamfer circle): they stand in
// every relation alike too. Each group is scored so, the objects of each
// place given the entities there as a small assignment with the best sum (the group's own where
// nothing does better), instead of every such group being scored on its own.
class DbHelp;
class ExtentBucketArray;
class MatchCandidateList;
class VkScoreRule;

// The position of the group of the list's largest size that scores best, its entries
// changed to the entities chosen at its places (the group's place worked out again); -1
// for a list without groups. With `buckets` (the sample's, an entity item's objects filed
// in them) an entity is a candidate of the objects of the bucket its box finds; without,
// of the objects some group of the list gives it to. Nothing is scored, and the first
// group is kept, when there is nothing to choose between.
int ChooseBestGroup(MatchCandidateList& list, VkScoreRule& item, DbHelp* exam,
                    const ExtentBucketArray* buckets);
