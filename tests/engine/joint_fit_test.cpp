// Joint fits against what they must equal: a double fit, a joint Gauss–Newton computed here on
// the engine's own curves, the same member listed twice, and the covariance of the joint χ².
#include "engine/calls/method_calls.h"
#include "engine/files/method_progress.h"
#include "engine/files/result_files.h"
#include "engine/problem/problem_folder.h"
#include "engine/fitting/least_squares.h"
#include "engine/joint/joint_fit.h"
#include "engine/joint/joint_methods.h"
#include "engine/calls/fit_call.h"
#include "engine/model/worker_pool.h"

#include "joint_fixture.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using namespace enginetest;

constexpr double kK0 = 0.006, kDk = 0.0012;

// A film whose Nb differs between two data sets: its thickness and roughness fitted, each data
// set's Nb its own, the data with 3 % noise.
Parameters filmOfTwoNb()
{
    Parameters p = nickelFilm(250.0);
    p.layers[0].nb1 = 0.0941;
    p.layers[0].nb2 = 0.05;
    p.layers[0].thickness = 240.0;
    p.layers[0].roughness = 6.0;
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    return p;
}

Parameters withNb(Parameters p, double nb)
{
    p.layers[0].nb1 = p.layers[0].nb2 = nb;
    return p;
}

Parameters truthOf(Parameters p, double nb)
{
    p = withNb(p, nb);
    p.layers[0].thickness = 250.0;
    p.layers[0].roughness = 5.0;
    return p;
}

TEST(JointFit, TwoMembersGiveTheDoubleFit)
{
    ScratchFolder scratch;
    const fs::path twin = scratch.path() / "double", joint = scratch.path() / "joint";
    const Parameters p = filmOfTwoNb();
    writeMember(joint / "a", withNb(p, 0.0941), truthOf(p, 0.0941), 80, kK0, kDk, 0.03, 1);
    // Member b's own start of the shared thickness is not the joint value's start: a's is.
    Parameters startB = withNb(p, 0.05);
    startB.layers[0].thickness = 245.0;
    writeMember(joint / "b", startB, truthOf(p, 0.05), 80, kK0, kDk, 0.03, 2);
    Parameters d = p;
    d.doubleFit = 1;
    d.names = {"data1.dat", "", "calc1.dat", "data2.dat", "", "calc2.dat"};
    writeText(twin / "sepdrin35.in", d.text());
    fs::copy_file(joint / "a" / "data1.dat", twin / "data1.dat");
    fs::copy_file(joint / "b" / "data1.dat", twin / "data2.dat");
    writeText(twin / "sepdrin35.ou1", "0\r\n");
    writeText(joint / "sepdrin35.jnt", "member = a\nmember = b\nshare = thickness_1 roughness_1\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(twin.string())) << readText(twin / "sepdrin35.out");
    ASSERT_TRUE(sepdrin::runLeastSquares(joint.string())) << readText(joint / "sepdrin35.out");
    const std::vector<std::string> listing = textLines(readText(joint / "sepdrin35.out"));
    EXPECT_NE(std::find(listing.begin(), listing.end(),
                        " Linked value     : a.thickness_1 starts at 240, not at b.thickness_1 = 245"),
              listing.end());

    const auto single = uncertaintyValues(readText(twin / "sepdrin35.ou3"));
    const auto both = uncertaintyValues(readText(joint / "sepdrin35.ou3"));
    const std::vector<std::pair<std::string, std::string>> names{
        {"thickness_1", "a.thickness_1"}, {"roughness_1", "a.roughness_1"}, {"Nb1_1", "a.Nb1_1"}, {"Nb2_1", "b.Nb1_1"}};
    for (const auto& [own, shared] : names) {
        SCOPED_TRACE(own);
        ASSERT_TRUE(single.count(own) && both.count(shared));
        // The files' fields hold 6 or 7 digits: the values agree to them.
        EXPECT_NEAR(both.at(shared).value, single.at(own).value, 1e-6 * std::abs(single.at(own).value) + 1e-6);
        EXPECT_NEAR(both.at(shared).sigma, single.at(own).sigma, 1e-5 * single.at(own).sigma);
    }
    const std::vector<double> r1 = curveValues(readText(twin / "calc1.dat")), r2 = curveValues(readText(twin / "calc2.dat"));
    const std::vector<double> a = curveValues(readText(joint / "a" / "calc1.dat")), b = curveValues(readText(joint / "b" / "calc1.dat"));
    ASSERT_EQ(a.size(), r1.size());
    ASSERT_EQ(b.size(), r2.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i], r1[i], 1e-4 * r1[i]);
        EXPECT_NEAR(b[i], r2[i], 1e-4 * r2[i]);
    }
    // Each member's own files as a single fit leaves them, at the joint values.
    const auto memberA = uncertaintyValues(readText(joint / "a" / "sepdrin35.ou3"));
    const auto memberB = uncertaintyValues(readText(joint / "b" / "sepdrin35.ou3"));
    EXPECT_EQ(memberA.at("thickness_1").value, memberB.at("thickness_1").value);
    EXPECT_NEAR(memberB.at("Nb1_1").sigma, single.at("Nb2_1").sigma, 1e-5 * single.at("Nb2_1").sigma);
    EXPECT_EQ(readText(joint / "a" / "sepdrin35.ou1"), "2\r\n");
    EXPECT_EQ(readText(joint / "sepdrin35.ou1"), "2\r\n");
}

// The joint χ² residuals of the three contrasts, from the engine's curve and the data here: the
// curve of the Nb less silicon's with the background added, against the data scaled by the coef.
class ThreeContrasts {
public:
    explicit ThreeContrasts(const fs::path& joint)
    {
        for (const Contrast& c : threeContrastSet()) {
            calls_.push_back(std::make_unique<sepdrin::FitCall>((joint / c.name).string()));
            calls_.back()->readParameters();
            calls_.back()->keepWeakPoints(true);
            calls_.back()->prepareData(" test");
        }
    }
    // x: thickness 1 and 2, roughness 1 to 3, then each member's solvent Nb, coef and background.
    Eigen::VectorXd residuals(const Eigen::VectorXd& x)
    {
        std::vector<double> t;
        for (std::size_t m = 0; m < calls_.size(); ++m) {
            sepdrin::FitCall& call = *calls_[m];
            const long at = 5 + 3 * static_cast<long>(m);
            const double nb[3] = {kOxideNb, kPolymerNb, x[at]};
            for (std::size_t line = 0; line < 3; ++line) {
                call.lines()[line].nb1 = call.lines()[line].nb2 = nb[line] - kSiliconNb;
                call.lines()[line].roughness = x[2 + static_cast<long>(line)];
                if (line < 2) call.lines()[line].thickness = x[static_cast<long>(line)];
            }
            const double coef = x[at + 1], background = x[at + 2];
            call.refreshAllDensities();
            call.totalCost();
            const std::vector<double>& rc = call.model(1).modelReflectivity();
            const sepdrin::Spectrum& d = call.spectrum(1);
            for (std::size_t i = 0; i < rc.size(); ++i)
                t.push_back((rc[i] + background - coef * d.r[i]) / (coef * d.sigma[i]));
        }
        return Eigen::Map<Eigen::VectorXd>(t.data(), static_cast<long>(t.size()));
    }
    Eigen::MatrixXd jacobian(const Eigen::VectorXd& x)
    {
        Eigen::MatrixXd J(residuals(x).size(), x.size());
        for (long j = 0; j < x.size(); ++j) {
            // Steps of 1E-4 of the value or of its kind's usual size, as the engine's: the curve
            // at D₂O's critical edge is not smooth on a ten times finer scale.
            const double h = 1e-4 * std::max(std::abs(x[j]), j >= 5 && (j - 5) % 3 == 2 ? 1e-8 : (j < 5 ? 1.0 : 1e-3));
            Eigen::VectorXd up = x, down = x;
            up[j] += h;
            down[j] -= h;
            J.col(j) = (residuals(up) - residuals(down)) / (2 * h);
        }
        return J;
    }
    // Gauss–Newton steps, each halved until the cost falls, until the cost no longer does.
    Eigen::VectorXd gaussNewton(Eigen::VectorXd x)
    {
        double cost = residuals(x).squaredNorm();
        for (int iteration = 0; iteration < 100; ++iteration) {
            const Eigen::MatrixXd J = jacobian(x);
            Eigen::VectorXd step = (J.transpose() * J).ldlt().solve(-J.transpose() * residuals(x));
            double moved = cost;
            for (int half = 0; half < 30; ++half, step /= 2) {
                moved = residuals(x + step).squaredNorm();
                if (moved < cost) break;
            }
            if (!(moved < cost)) break;
            x += step;
            const bool settled = cost - moved < 1e-12 * cost;
            cost = moved;
            if (settled) break;
        }
        return x;
    }

private:
    std::vector<std::unique_ptr<sepdrin::FitCall>> calls_;
};

Eigen::VectorXd jointValues(const std::map<std::string, FileValue>& file, bool sigma)
{
    std::vector<std::string> names{"d2o.thickness_1", "d2o.thickness_2", "d2o.roughness_1", "d2o.roughness_2",
                                   "d2o.roughness_3"};
    for (const Contrast& c : threeContrastSet())
        for (const char* value : {".Nb1_3", ".coef", ".background_1"}) names.push_back(c.name + std::string(value));
    Eigen::VectorXd x(static_cast<long>(names.size()));
    for (std::size_t j = 0; j < names.size(); ++j) {
        EXPECT_TRUE(file.count(names[j])) << names[j];
        if (file.count(names[j])) x[static_cast<long>(j)] = sigma ? file.at(names[j]).sigma : file.at(names[j]).value;
    }
    return x;
}

TEST(JointFit, ThreeContrastsReachTheJointGaussNewtonMinimumByLeastSquaresAndEvolution)
{
    ScratchFolder scratch;
    const fs::path joint = scratch.path();
    writeThreeContrasts(joint);
    writeText(joint / "sepdrin35.cfg", "cost = chi2\nsmearing = part\nmax_evaluations = 20000\n");
    ThreeContrasts here(joint);
    Eigen::VectorXd truth(14);
    truth << 15.0, 250.0, 3.0, 5.0, 4.0, 0.0635, 1.0, 2e-6, 0.0207, 1.0, 1e-6, -0.0056, 1.0, 3e-6;
    const Eigen::VectorXd minimum = here.gaussNewton(truth);

    ASSERT_TRUE(sepdrin::runLeastSquares(joint.string())) << readText(joint / "sepdrin35.out");
    const auto fitted = uncertaintyValues(readText(joint / "sepdrin35.ou3"));
    const Eigen::VectorXd sigma = jointValues(fitted, true);
    const Eigen::VectorXd apart = (jointValues(fitted, false) - minimum).cwiseQuotient(sigma);
    EXPECT_LT(apart.cwiseAbs().maxCoeff(), 0.05) << apart.transpose();
    // σ of the joint Jacobian: s²·(JᵀJ)⁻¹ at the minimum, s² the cost over n − p + 1.
    const Eigen::MatrixXd J = here.jacobian(minimum);
    const double s2 = here.residuals(minimum).squaredNorm() / static_cast<double>(J.rows() - J.cols() + 1);
    const Eigen::VectorXd expected = (s2 * (J.transpose() * J).inverse()).diagonal().cwiseSqrt();
    EXPECT_LT((sigma - expected).cwiseQuotient(expected).cwiseAbs().maxCoeff(), 0.01)
        << sigma.transpose() << "\n" << expected.transpose();

    // The evolution from wide bounds (thicknesses from 5 to 400 Å, roughnesses to 20 Å, Nb from
    // −0.01 to 0.1, coefs from 0.5 to 2, backgrounds from 1E-7 to 1E-5), to the same minimum.
    writeText(joint / "sepdrin35.cfg", "cost = chi2\nsmearing = part\nmax_evaluations = 150000\nseed = 3\n");
    ASSERT_TRUE(sepdrin::runEvolution(joint.string())) << readText(joint / "sepdrin35.out");
    const Eigen::VectorXd found =
        (jointValues(uncertaintyValues(readText(joint / "sepdrin35.ou3")), false) - minimum).cwiseQuotient(sigma);
    // Its polish has only the evaluations the search leaves (less than a generation): it ends in
    // the minimum's valley, not at its floor.
    EXPECT_LT(found.cwiseAbs().maxCoeff(), 0.1) << found.transpose();
}

// The joint evaluation smears each member by the exact Gaussian, the default, from one grid the
// three contrasts on the same points share: each member's curve is its own evaluation's alone
// within 1e-6 (each grid within 1e-5 of the exact average), and the joint residuals at many
// values are the same bits at 1, 3 and 8 threads, twice.
TEST(JointFit, TheMembersOnTheSamePointsShareTheExactSmearingsGrid)
{
    ScratchFolder scratch;
    const fs::path joint = scratch.path();
    writeThreeContrasts(joint, 60);
    const sepdrin::MethodSettings settings;
    sepdrin::JointProblem problem(joint.string(), settings);
    std::vector<std::string> notes;
    problem.readData(notes);
    const sepdrin::ResidualOptions options = sepdrin::fitResidualOptions(settings);
    ASSERT_EQ(options.smearing, sepdrin::Smearing::Gaussian);
    sepdrin::JointFunction function(problem, options, 1);
    const std::vector<double> start = problem.start();
    std::vector<double> t, costs;
    ASSERT_TRUE(function.at(start.data(), 0, t, costs));
    for (std::size_t m = 0; m < problem.members().size(); ++m) {
        sepdrin::Residuals alone(problem.members()[m].problem, options);
        std::vector<double> own;
        ASSERT_TRUE(alone.at(problem.members()[m].vector->base, false, own, costs));
        const std::vector<double>& shared = function.memberResiduals(0, m).curve(1);
        ASSERT_EQ(shared.size(), alone.curve(1).size());
        for (std::size_t i = 0; i < shared.size(); ++i)
            EXPECT_NEAR(shared[i] / alone.curve(1)[i], 1.0, 1e-6) << "member " << m << " point " << i;
    }
    std::vector<std::vector<double>> points;
    for (int i = 0; i < 12; ++i) {
        points.push_back(start);
        for (std::size_t j = 0; j < start.size(); ++j) points.back()[j] *= 1.0 + 0.002 * ((i + j) % 5);
    }
    std::vector<std::vector<double>> first;
    for (int threads : {1, 3, 8, 1, 3, 8}) {
        reflectivity::setEvaluationThreads(threads);
        sepdrin::JointFunction each(problem, options, threads);
        std::vector<std::vector<double>> values;
        std::vector<char> ok;
        each.atEach(points, values, ok);
        reflectivity::setEvaluationThreads(0);
        for (char one : ok) ASSERT_TRUE(one) << threads;
        if (first.empty()) first = values;
        EXPECT_EQ(values, first) << threads << " threads";
    }
}

// Each member's model additions count in the joint problem: a's prior pulls the shared
// thickness, b's tied roughness is no joint value and is written as tied in b.
TEST(JointFit, AMembersPriorAndTieCountInTheJointProblem)
{
    ScratchFolder scratch;
    const fs::path joint = scratch.path();
    const Parameters p = filmOfTwoNb();
    writeMember(joint / "a", withNb(p, 0.0941), truthOf(p, 0.0941), 60, kK0, kDk, 0.05, 1);
    writeMember(joint / "b", withNb(p, 0.05), truthOf(p, 0.05), 60, kK0, kDk, 0.05, 2);
    writeText(joint / "a" / "sepdrin35.mdl", "prior = thickness_1 gaussian 260 0.001\n");
    writeText(joint / "b" / "sepdrin35.mdl", "tie = roughness_1 = 4.5\n");
    writeText(joint / "sepdrin35.jnt", "member = a\nmember = b\nshare = thickness_1\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(joint.string())) << readText(joint / "sepdrin35.out");
    const auto values = uncertaintyValues(readText(joint / "sepdrin35.ou3"));
    EXPECT_NEAR(values.at("a.thickness_1").value, 260.0, 0.01);
    EXPECT_EQ(values.count("b.roughness_1"), 0u);
    EXPECT_EQ(values.size(), 4u);  // the shared thickness, a's roughness, both Nb
    const std::vector<std::string> b = textLines(readText(joint / "b" / "sepdrin35.ou3"));
    ASSERT_FALSE(b.empty());
    EXPECT_NE(b.back().find("roughness"), std::string::npos) << b.back();
    EXPECT_NE(b.back().find("4.500"), std::string::npos) << b.back();
    EXPECT_EQ(b.back().substr(b.back().size() - 5), " tied") << b.back();
}

// A member's constraint that holds the shared thickness below its truth is met at the end: the
// member's listing names it as a single fit's does, and the joint listing names it with the
// member's file.
TEST(JointFit, AMembersActiveConstraintIsNamedInBothListings)
{
    ScratchFolder scratch;
    const fs::path joint = scratch.path();
    const Parameters p = filmOfTwoNb();
    writeMember(joint / "a", withNb(p, 0.0941), truthOf(p, 0.0941), 60, kK0, kDk, 0.05, 1);
    writeMember(joint / "b", withNb(p, 0.05), truthOf(p, 0.05), 60, kK0, kDk, 0.05, 2);
    writeText(joint / "a" / "sepdrin35.mdl", "# thinner than its truth\nconstraint = thickness_1 <= 245\n");
    writeText(joint / "sepdrin35.jnt", "member = a\nmember = b\nshare = thickness_1\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(joint.string())) << readText(joint / "sepdrin35.out");
    struct Case {
        fs::path listing;
        std::string start;
    };
    const Case cases[] = {{joint / "a" / "sepdrin35.out", " Constraint active : thickness_1 <= 245 (sepdrin35.mdl line 2), margin "},
                          {joint / "sepdrin35.out", " Constraint active : thickness_1 <= 245 (a/sepdrin35.mdl line 2), margin "}};
    for (const Case& c : cases) {
        const std::vector<std::string> lines = textLines(readText(c.listing));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(c.start, 0) == 0; }), 1)
            << readText(c.listing);
    }
    const std::vector<std::string> b = textLines(readText(joint / "b" / "sepdrin35.out"));
    EXPECT_EQ(std::count_if(b.begin(), b.end(), [](const std::string& l) { return l.find("Constraint active") != std::string::npos; }), 0);
}

// A joint value and a tie over it: b's Nb as φ times a's is the same problem as the two Nb
// free, so the same minimum; b's σ is the one the tie carries from the joint covariance.
TEST(JointFit, ATiedEntryFollowsItsExpressionOfJointValues)
{
    ScratchFolder scratch;
    const Parameters p = filmOfTwoNb();
    const fs::path free = scratch.path() / "free", tied = scratch.path() / "tied";
    for (const fs::path& joint : {free, tied}) {
        writeMember(joint / "a", withNb(p, 0.0941), truthOf(p, 0.0941), 60, kK0, kDk, 0.05, 1);
        writeMember(joint / "b", withNb(p, 0.05), truthOf(p, 0.05), 60, kK0, kDk, 0.05, 2);
    }
    writeText(free / "sepdrin35.jnt", "member = a\nmember = b\nshare = thickness_1 roughness_1\n");
    // A joint value held where its min and max meet is no free value.
    writeText(tied / "sepdrin35.jnt", "member = a\nmember = b\nshare = thickness_1 roughness_1\n"
                                      "value = phi 0.5 0 1\ntie = b.Nb1_1 = phi * a.Nb1_1 + 0 * psi\n"
                                      "value = psi 1 1 1\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(free.string())) << readText(free / "sepdrin35.out");
    ASSERT_TRUE(sepdrin::runLeastSquares(tied.string())) << readText(tied / "sepdrin35.out");
    const auto f = uncertaintyValues(readText(free / "sepdrin35.ou3"));
    const auto t = uncertaintyValues(readText(tied / "sepdrin35.ou3"));
    ASSERT_EQ(t.count("b.Nb1_1"), 0u);
    ASSERT_EQ(t.count("psi"), 0u);
    EXPECT_NE(readText(tied / "sepdrin35.out").find(" Held at bound    : psi = 1, where its min and max meet\r\n"),
              std::string::npos);
    const double phi = t.at("phi").value, nb = t.at("a.Nb1_1").value;
    const auto b = uncertaintyValues(readText(tied / "b" / "sepdrin35.ou3"));
    EXPECT_NEAR(b.at("Nb1_1").value, phi * nb, 2e-6);
    EXPECT_NEAR(b.at("Nb1_1").value, f.at("b.Nb1_1").value, 2e-6);
    // σ² = gᵀCg with g = (φ, Nb of a) over (Nb of a, φ).
    const std::vector<std::string> lines = textLines(readText(tied / "sepdrin35.ou3"));
    std::vector<std::string> names;
    for (std::size_t i = 1; i <= t.size(); ++i) {
        std::istringstream in(lines[i]);
        int line = 0;
        std::string name;
        in >> line >> name;
        names.push_back(name);
    }
    const std::size_t ia = std::find(names.begin(), names.end(), "a.Nb1_1") - names.begin();
    const std::size_t ip = std::find(names.begin(), names.end(), "phi") - names.begin();
    std::istringstream row(lines[1 + t.size() + ia]);
    double r = 0;
    for (std::size_t c = 0; c <= ip; ++c) row >> r;
    const double sa = t.at("a.Nb1_1").sigma, sp = t.at("phi").sigma;
    const double expected = std::sqrt(phi * phi * sa * sa + nb * nb * sp * sp + 2 * phi * nb * r * sa * sp);
    EXPECT_NEAR(b.at("Nb1_1").sigma, expected, 2e-3 * expected);
    EXPECT_NEAR(b.at("Nb1_1").sigma, f.at("b.Nb1_1").sigma, 2e-3 * expected);
}

TEST(JointFit, AWeightOfTwoIsTheMemberListedTwice)
{
    ScratchFolder scratch;
    const Parameters p = filmOfTwoNb();
    const fs::path weighted = scratch.path() / "weighted", twice = scratch.path() / "twice";
    for (const fs::path& joint : {weighted, twice}) {
        writeMember(joint / "a", withNb(p, 0.0941), truthOf(p, 0.0941), 60, kK0, kDk, 0.05, 1);
        writeMember(joint / "b", withNb(p, 0.05), truthOf(p, 0.05), 60, kK0, kDk, 0.05, 2);
    }
    fs::copy(twice / "a", twice / "a2");
    writeText(weighted / "sepdrin35.jnt", "member = a\nmember = b\nweight = a 2\nshare = thickness_1 roughness_1\n");
    writeText(twice / "sepdrin35.jnt",
              "member = a\nmember = a2\nmember = b\nshare = thickness_1 roughness_1\nlink = a.Nb1_1 a2.Nb1_1\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(weighted.string())) << readText(weighted / "sepdrin35.out");
    ASSERT_TRUE(sepdrin::runLeastSquares(twice.string())) << readText(twice / "sepdrin35.out");
    const auto w = uncertaintyValues(readText(weighted / "sepdrin35.ou3"));
    const auto t = uncertaintyValues(readText(twice / "sepdrin35.ou3"));
    for (const char* name : {"a.thickness_1", "a.roughness_1", "a.Nb1_1", "b.Nb1_1"}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(w.at(name).value, t.at(name).value, 1e-6 * std::abs(t.at(name).value) + 1e-6);
        // A weight counts the member's points as often as its cost: the same s², the same σ.
        EXPECT_NEAR(w.at(name).sigma, t.at(name).sigma, 1e-3 * t.at(name).sigma);
    }
    EXPECT_NEAR(std::stod(textLines(readText(weighted / "sepdrin35.ou3"))[0].substr(12)),
                std::stod(textLines(readText(twice / "sepdrin35.ou3"))[0].substr(12)), 1e-4);
    // The listing names the count its reduced cost divides by: 2 × 60 + 60 weighted points.
    auto costLine = [](const std::string& listing) {
        for (const std::string& line : textLines(listing))
            if (line.rfind(" Joint cost       :", 0) == 0) return line.substr(line.find(" over "));
        return std::string();
    };
    EXPECT_EQ(costLine(readText(weighted / "sepdrin35.out")), " over 180 weighted points (120 measured)");
    EXPECT_EQ(costLine(readText(twice / "sepdrin35.out")), " over 180 points");
}

// A joint of one member is that member's single fit, σ included: s² counts a prior's terms and
// a fitted background alike in both.
TEST(JointFit, OneMemberGivesTheSingleFitsSigmas)
{
    ScratchFolder scratch;
    const Parameters p = filmOfTwoNb();
    const fs::path single = scratch.path() / "single", joint = scratch.path() / "joint";
    for (const fs::path& folder : {single, joint / "a"}) {
        writeMember(folder, withNb(p, 0.0941), truthOf(p, 0.0941), 60, kK0, kDk, 0.05, 1);
        writeText(folder / "sepdrin35.mdl", "background = 1E-7 1E-9 1E-5\nprior = roughness_1 gaussian 5.2 0.1\n");
    }
    writeText(joint / "sepdrin35.jnt", "member = a\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(single.string())) << readText(single / "sepdrin35.out");
    ASSERT_TRUE(sepdrin::runLeastSquares(joint.string())) << readText(joint / "sepdrin35.out");
    const auto s = uncertaintyValues(readText(single / "sepdrin35.ou3"));
    const auto j = uncertaintyValues(readText(joint / "sepdrin35.ou3"));
    const auto m = uncertaintyValues(readText(joint / "a" / "sepdrin35.ou3"));
    ASSERT_EQ(s.size(), 4u);  // thickness, roughness, Nb, background
    ASSERT_EQ(j.size(), s.size());
    for (const auto& [name, v] : s) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(j.at("a." + name).value, v.value, 1e-4 * std::abs(v.value));
        EXPECT_NEAR(j.at("a." + name).sigma, v.sigma, 1e-3 * v.sigma);
        EXPECT_NEAR(m.at(name).sigma, v.sigma, 1e-3 * v.sigma);
    }
    const double s2 = std::stod(textLines(readText(single / "sepdrin35.ou3"))[0].substr(12));
    EXPECT_NEAR(std::stod(textLines(readText(joint / "sepdrin35.ou3"))[0].substr(12)), s2, 1e-4 * s2);
}

// Every file under `folder`, by its path there, with its bytes.
std::map<std::string, std::string> folderBytes(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().lexically_relative(folder).string()] = readText(e.path());
    return files;
}

// The joint problem is a list of the members' problems read from the folder writing nothing (an
// earlier fit's uncertainties stay, no listing is made), and its joint cost is Σ w·cost of the
// members each read alone, to the bit, and the one the joint call writes. Every value held, the
// call ends where it starts.
TEST(JointFit, TheJointProblemIsReadWritingNothingAndGivesTheCallsJointCost)
{
    ScratchFolder scratch;
    const fs::path joint = scratch.path();
    writeThreeContrasts(joint, 50);
    std::string file;
    for (const Contrast& c : threeContrastSet()) {
        Parameters held = contrastFilm(c.solventNb, false);
        held.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        held.fitCoef = 0;
        for (Layer& l : held.layers) l.thicknessMark = l.roughnessMark = l.nbMark = 0;
        writeText(joint / c.name / "sepdrin35.in", held.text());
        writeText(joint / c.name / "sepdrin35.mdl", "fronting = 0.0207\nbackground = 1.5E-6\n");
        writeText(joint / c.name / "sepdrin35.ou3", "earlier\r\n");
        file += std::string("member = ") + c.name + "\n";
    }
    writeText(joint / "sepdrin35.jnt", file + "weight = h2o 2\n");
    writeText(joint / "sepdrin35.cfg", "cost = chi2\nsmearing = part\n");
    const std::map<std::string, std::string> before = folderBytes(joint);

    const sepdrin::MethodSettings settings = sepdrin::readMethodSettings(joint.string(), sepdrin::FitMethod::LeastSquares);
    sepdrin::JointProblem problem(joint.string(), settings);
    std::vector<std::string> notes;
    problem.readData(notes);
    EXPECT_EQ(folderBytes(joint), before);
    ASSERT_EQ(problem.members().size(), 3u);
    sepdrin::ResidualOptions plain = sepdrin::fitResidualOptions(settings);
    plain.fitTerms = false;
    sepdrin::JointFunction function(problem, plain, 1);
    const std::vector<double> start = problem.start();
    const double cost = function.cost(start.data(), 0);

    double alone = 0.0;
    for (const sepdrin::JointMember& m : problem.members()) {
        sepdrin::CollectedLines lines;
        sepdrin::FolderReading reading;
        reading.keepWeakPoints = true;
        reading.data = {true, false, sepdrin::kMaxMethodPoints};
        const sepdrin::FitProblem own = sepdrin::readFolderProblem(m.folder, lines, reading);
        sepdrin::Residuals residuals(own, plain);
        std::vector<double> t, costs;
        ASSERT_TRUE(residuals.at(sepdrin::currentValues(own), false, t, costs)) << m.name;
        double memberCost = 0.0;
        for (double c : costs) memberCost += c;
        alone += m.weight * memberCost;
    }
    EXPECT_EQ(cost, alone);
    for (int threads : {1, 3, 8, 1, 3, 8}) {
        reflectivity::setEvaluationThreads(threads);
        sepdrin::JointFunction each(problem, plain, threads);
        EXPECT_EQ(each.cost(start.data(), threads - 1), cost) << threads << " threads";
        reflectivity::setEvaluationThreads(0);
    }
    EXPECT_EQ(folderBytes(joint), before);

    ASSERT_TRUE(sepdrin::runLeastSquares(joint.string())) << readText(joint / "sepdrin35.out");
    sepdrin::FieldWriter fields;
    const std::vector<std::string> listing = textLines(readText(joint / "sepdrin35.out"));
    const std::string costLine = " Joint cost       :" + fields.cost(cost, 15, 6) + ",";
    EXPECT_NE(std::find_if(listing.begin(), listing.end(),
                           [&](const std::string& line) { return line.rfind(costLine, 0) == 0; }),
              listing.end())
        << costLine << "\n" << readText(joint / "sepdrin35.out");
}

// A member whose data file is named past the 44 columns of its fit parameter file reads it by the
// full name its own folder's sepdrin35.cfg gives, as its single fit does.
TEST(JointFit, AMemberReadsItsDataByTheFullNameOfItsFolder)
{
    ScratchFolder scratch;
    const Parameters p = filmOfTwoNb();
    const std::string longName = "reflectivity_of_the_film_on_silicon_in_d2o_run_00042.dat";
    ASSERT_GT(longName.size(), 44u);
    const fs::path joint = scratch.path();
    writeMember(joint / "a", withNb(p, 0.0941), truthOf(p, 0.0941), 60, kK0, kDk, 0.05, 1);
    writeMember(joint / "b", withNb(p, 0.05), truthOf(p, 0.05), 60, kK0, kDk, 0.05, 2);
    fs::rename(joint / "a" / "data1.dat", joint / "a" / longName);
    Parameters a = withNb(p, 0.0941);
    a.names = {longName.substr(0, 44), "", "calc1.dat", "", "", ""};
    writeText(joint / "a" / "sepdrin35.in", a.text());
    writeText(joint / "a" / "sepdrin35.cfg", "data_file_1 = " + longName + "\n");
    writeText(joint / "sepdrin35.jnt", "member = a\nmember = b\nshare = thickness_1 roughness_1\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(joint.string())) << readText(joint / "sepdrin35.out");
    EXPECT_EQ(uncertaintyValues(readText(joint / "sepdrin35.ou3")).size(), 4u);
    EXPECT_TRUE(fs::exists(joint / "a" / "calc1.dat"));
}

TEST(JointFit, ThePosteriorFollowsTheCovarianceOfTheJointChiSquare)
{
    ScratchFolder scratch;
    const fs::path joint = scratch.path();
    Parameters p = filmOfTwoNb();
    p.layers[0].roughnessMark = 0;
    p.layers[0].roughness = 5.0;
    writeMember(joint / "a", withNb(p, 0.0941), truthOf(p, 0.0941), 60, kK0, kDk, 0.05, 4);
    writeMember(joint / "b", withNb(p, 0.05), truthOf(p, 0.05), 60, kK0, kDk, 0.05, 5);
    writeText(joint / "sepdrin35.jnt", "member = a\nmember = b\nshare = thickness_1\n");
    writeText(joint / "sepdrin35.cfg", "walkers = 32\nsteps = 2500\nburn = 300\nseed = 7\n");
    ASSERT_TRUE(sepdrin::runPosteriorSampling(joint.string())) << readText(joint / "sepdrin35.out");

    // sd and correlations of the chain's summary against (JᵀJ)⁻¹ of the joint χ² at its minimum,
    // taken from the uncertainty file of a least squares (s² taken out).
    const std::vector<std::string> summary = textLines(readText(joint / "sepdrin35.ou4"));
    writeText(joint / "sepdrin35.cfg", "cost = chi2\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(joint.string()));
    const std::vector<std::string> ou3 = textLines(readText(joint / "sepdrin35.ou3"));
    const double s2 = std::stod(ou3[0].substr(13));
    const auto fitted = uncertaintyValues(readText(joint / "sepdrin35.ou3"));
    const std::vector<std::string> names{"a.thickness_1", "a.Nb1_1", "b.Nb1_1"};
    for (std::size_t j = 0; j < names.size(); ++j) {
        std::istringstream in(summary[1 + j]);
        int line = 0;
        std::string name;
        double median = 0, low = 0, high = 0, mean = 0, sd = 0;
        in >> line >> name >> median >> low >> high >> mean >> sd;
        ASSERT_EQ(name, names[j]);
        EXPECT_NEAR(sd, fitted.at(names[j]).sigma / std::sqrt(s2), 0.10 * sd) << names[j];
        for (std::size_t k = 0; k < names.size(); ++k) {
            std::istringstream row(summary[1 + names.size() + j]);
            double chainR = 0;
            for (std::size_t c = 0; c <= k; ++c) row >> chainR;
            std::istringstream fitRow(ou3[1 + names.size() + j]);
            double fitR = 0;
            for (std::size_t c = 0; c <= k; ++c) fitRow >> fitR;
            EXPECT_NEAR(chainR, fitR, 0.05) << names[j] << " with " << names[k];
        }
    }
    EXPECT_FALSE(readText(joint / "sepdrin35.chn").empty());
}

TEST(JointFit, AResumedJointChainGoesOnAsTheChainSampledInOneGo)
{
    ScratchFolder scratch;
    Parameters p = filmOfTwoNb();
    p.layers[0].roughnessMark = 0;
    const fs::path whole = scratch.path() / "whole", halves = scratch.path() / "halves";
    for (const fs::path& joint : {whole, halves}) {
        writeMember(joint / "a", withNb(p, 0.0941), truthOf(p, 0.0941), 40, kK0, kDk, 0.05, 4);
        writeMember(joint / "b", withNb(p, 0.05), truthOf(p, 0.05), 40, kK0, kDk, 0.05, 5);
        writeText(joint / "sepdrin35.jnt", "member = a\nmember = b\nshare = thickness_1\n");
    }
    writeText(whole / "sepdrin35.cfg", "walkers = 8\nsteps = 40\nseed = 3\n");
    ASSERT_TRUE(sepdrin::runPosteriorSampling(whole.string())) << readText(whole / "sepdrin35.out");
    writeText(halves / "sepdrin35.cfg", "walkers = 8\nsteps = 20\nseed = 3\n");
    ASSERT_TRUE(sepdrin::runPosteriorSampling(halves.string())) << readText(halves / "sepdrin35.out");
    writeText(halves / "sepdrin35.cfg", "walkers = 8\nsteps = 20\nseed = 3\nresume = 1\n");
    ASSERT_TRUE(sepdrin::runPosteriorSampling(halves.string())) << readText(halves / "sepdrin35.out");
    const std::string chain = readText(whole / "sepdrin35.chn");
    EXPECT_NE(chain.find("# step walker loglike a.thickness_1 a.Nb1_1 b.Nb1_1"), std::string::npos);
    EXPECT_EQ(readText(halves / "sepdrin35.chn"), chain);
    // The summary's acceptance is the whole chain's, the first call's moves counted from its summary.
    auto acceptance = [](const fs::path& joint) {
        std::istringstream in(textLines(readText(joint / "sepdrin35.ou4")).at(0));
        std::string word;
        for (int i = 0; i < 6; ++i) in >> word;
        return word;
    };
    EXPECT_EQ(acceptance(halves), acceptance(whole));
    const std::string wholeListing = readText(whole / "sepdrin35.out"), halvesListing = readText(halves / "sepdrin35.out");
    const std::size_t at = wholeListing.find(" Acceptance       :");
    ASSERT_NE(at, std::string::npos);
    const std::string line = wholeListing.substr(at, wholeListing.find("\r\n", at) - at);
    EXPECT_NE(halvesListing.find(line), std::string::npos) << line;

    // A chain of another problem is refused, with one line and the chain left as it was.
    writeText(halves / "b" / "data1.dat", readText(halves / "a" / "data1.dat"));
    EXPECT_FALSE(sepdrin::runPosteriorSampling(halves.string()));
    const std::vector<std::string> listing = textLines(readText(halves / "sepdrin35.out"));
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing.back().rfind(" Cannot resume: sepdrin35.chn samples another problem: ", 0), 0u) << listing.back();
    EXPECT_EQ(readText(halves / "sepdrin35.chn"), chain);
}

// The joint problem of a chain holds the members' weights, the joint values and the joint ties:
// a resume after one of them changed is refused, naming it, and the chain is left as it was.
TEST(JointFit, AJointResumeAfterAWeightAJointValueOrATieChangedIsRefused)
{
    ScratchFolder scratch;
    Parameters p = filmOfTwoNb();
    p.layers[0].roughnessMark = 0;
    const fs::path joint = scratch.path();
    writeMember(joint / "a", withNb(p, 0.0941), truthOf(p, 0.0941), 40, kK0, kDk, 0.05, 4);
    writeMember(joint / "b", withNb(p, 0.05), truthOf(p, 0.05), 40, kK0, kDk, 0.05, 5);
    const std::string file = "member = a\nmember = b\nshare = thickness_1\nvalue = phi 0.5 0 1\n"
                             "tie = b.Nb1_1 = phi * a.Nb1_1\n";
    writeText(joint / "sepdrin35.jnt", file);
    writeText(joint / "sepdrin35.cfg", "walkers = 8\nsteps = 10\nseed = 3\n");
    ASSERT_TRUE(sepdrin::runPosteriorSampling(joint.string())) << readText(joint / "sepdrin35.out");
    const std::string chain = readText(joint / "sepdrin35.chn");
    writeText(joint / "sepdrin35.cfg", "walkers = 8\nsteps = 10\nseed = 3\nresume = 1\n");
    struct Change {
        std::string file, says;
    };
    const std::vector<Change> changes{
        {file + "weight = a 2\n", "a.weight was 1, now 2"},
        {"member = a\nmember = b\nshare = thickness_1\nvalue = phi 0.5 0 1\ntie = b.Nb1_1 = phi * a.Nb1_1 + 0.001\n",
         "tie_b.Nb1_1 was phi * a.Nb1_1, now phi * a.Nb1_1 + 0.001"},
        {"member = a\nmember = b\nshare = thickness_1\nvalue = phi 0.5 0 2\ntie = b.Nb1_1 = phi * a.Nb1_1\n",
         "phi was 0/1, now 0/2"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.says);
        writeText(joint / "sepdrin35.jnt", c.file);
        EXPECT_FALSE(sepdrin::runPosteriorSampling(joint.string()));
        const std::vector<std::string> listing = textLines(readText(joint / "sepdrin35.out"));
        ASSERT_FALSE(listing.empty());
        EXPECT_EQ(listing.back(), " Cannot resume: sepdrin35.chn samples another problem: " + c.says);
        EXPECT_EQ(readText(joint / "sepdrin35.chn"), chain);
    }
    // The same problem written otherwise goes on.
    writeText(joint / "sepdrin35.jnt", "member = a\nmember = b\nweight = b 1.0\nshare = thickness_1\n"
                                       "value = phi 0.5 0 1\ntie = b.Nb1_1 = phi * a.Nb1_1\n");
    EXPECT_TRUE(sepdrin::runPosteriorSampling(joint.string())) << readText(joint / "sepdrin35.out");
}

// One member sampled from a start the least squares leaves in a side minimum (a 300 Å nickel film
// from 200 Å): the joint summary and listing name the poor start as the single fit's do.
TEST(JointFit, AOneMemberJointFromAPoorStartSaysSoAsTheSingleFitDoes)
{
    ScratchFolder scratch;
    Parameters p = nickelFilm();
    p.layers[0].thicknessMark = 1;
    p.layers[0].thickness = 200.0;
    p.thickness = {150.0, 450.0, 0.01};
    const fs::path joint = scratch.path() / "joint", single = scratch.path() / "single";
    writeMember(joint / "a", p, nickelFilm(), 60, kK0, kDk, 0.05, 4);
    writeMember(single, p, nickelFilm(), 60, kK0, kDk, 0.05, 4);
    writeText(joint / "sepdrin35.jnt", "member = a\n");
    for (const fs::path& folder : {joint, single}) {
        writeText(folder / "sepdrin35.cfg", "walkers = 8\nsteps = 20\nstart = least_squares\n");
        ASSERT_TRUE(sepdrin::runPosteriorSampling(folder.string())) << readText(folder / "sepdrin35.out");
    }
    const std::vector<std::string> singleSummary = textLines(readText(single / "sepdrin35.ou4"));
    const std::vector<std::string> jointSummary = textLines(readText(joint / "sepdrin35.ou4"));
    ASSERT_EQ(singleSummary.back().rfind("Poor start: ", 0), 0u) << singleSummary.back();
    EXPECT_EQ(jointSummary.back(), singleSummary.back());
    auto poorLine = [](const fs::path& folder) {
        for (const std::string& line : textLines(readText(folder / "sepdrin35.out")))
            if (line.rfind(" Poor start", 0) == 0) return line;
        return std::string();
    };
    EXPECT_NE(poorLine(single), "");
    EXPECT_EQ(poorLine(joint), poorLine(single));
}

// The stop file of the joint folder, written once the progress shows the call under way, ends
// it with the best values met: the members' files and the joint ones are written as at an end.
TEST(JointFit, TheStopFileEndsTheJointCallWithTheBestMetSoFar)
{
    struct Case {
        const char* name;
        bool (*run)(const std::string&);
        const char* settings;
    };
    for (const Case& c : {Case{"evolution", sepdrin::runEvolution, "max_evaluations = 100000000\npopulation = 100\n"},
                          Case{"sampler", sepdrin::runPosteriorSampling, "walkers = 8\nsteps = 100000000\n"}}) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const fs::path joint = scratch.path();
        const Parameters p = filmOfTwoNb();
        writeMember(joint / "a", withNb(p, 0.0941), truthOf(p, 0.0941), 40, kK0, kDk, 0.05, 1);
        writeMember(joint / "b", withNb(p, 0.05), truthOf(p, 0.05), 40, kK0, kDk, 0.05, 2);
        writeText(joint / "sepdrin35.jnt", "member = a\nmember = b\nshare = thickness_1 roughness_1\n");
        writeText(joint / "sepdrin35.cfg", c.settings);
        std::atomic<bool> ended{false};
        std::thread call([&] {
            c.run(joint.string());
            ended = true;
        });
        sepdrin::MethodProgress seen;
        while (!ended) {
            seen = sepdrin::methodProgress();
            if (seen.running && seen.evaluations > 0 && seen.stepsDone > 0) break;
            std::this_thread::yield();
        }
        writeText(joint / "sepdrin35.stp", "");
        call.join();
        ASSERT_TRUE(seen.running) << "the call ended before the stop";
        const std::string listing = readText(joint / "sepdrin35.out");
        EXPECT_NE(listing.find(" Stopped          : stop file sepdrin35.stp"), std::string::npos) << listing;
        EXPECT_NE(listing.find(" End of the joint fit"), std::string::npos) << listing;
        EXPECT_FALSE(fs::exists(joint / "sepdrin35.stp"));
        for (const char* file : {"sepdrin35.ou1", "a/sepdrin35.ou1", "b/sepdrin35.ou1"}) EXPECT_EQ(readText(joint / file), "2\r\n") << file;
        EXPECT_EQ(uncertaintyValues(readText(joint / "a" / "sepdrin35.ou3")).at("thickness_1").value,
                  uncertaintyValues(readText(joint / "sepdrin35.ou3")).at("a.thickness_1").value);
    }
}

}  // namespace
