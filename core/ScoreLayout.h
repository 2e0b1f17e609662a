/*
 * Holds the full score and the category shares that the item dialogs read as their limits. The
 * setters store what they are given and leave the other values alone, so nothing here ties the
 * shares to the total.
 */
#pragma once

// How a rule file's full score is split over the item categories.
struct ScoreLayout {
    // The defaults add up: 40 + 40 + 20 + 0 + 0 = 100.
    double mFullScore = 100;
    double mEnvironmentLimit = 40;
    double mGraphicLimit = 40;
    double mSubjectiveLimit = 20;
    double mIncludedLimit = 0;
    double mCentreLineLimit = 0;

    double fullScore() const { return mFullScore; }
    double environmentScore() const { return mEnvironmentLimit; }
    double graphicScore() const { return mGraphicLimit; }
    double subjectiveScore() const { return mSubjectiveLimit; }
    double includedScore() const { return mIncludedLimit; }
    double centreLineScore() const { return mCentreLineLimit; }
    void setFullScore(double v) { mFullScore = v; }
    void setEnvironmentScore(double v) { mEnvironmentLimit = v; }
    void setGraphicScore(double v) { mGraphicLimit = v; }
    void setSubjectiveScore(double v) { mSubjectiveLimit = v; }
    void setIncludedScore(double v) { mIncludedLimit = v; }
    void setCentreLineScore(double v) { mCentreLineLimit = v; }
};
