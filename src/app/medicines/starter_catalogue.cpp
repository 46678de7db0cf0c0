/*
 * Turns a tab-separated product list held in the program into medicine field records, one record a
 * line. A view of the text is shortened line by line; each line is cut at its tabs, its two
 * numbers and its schedule are parsed, and storage, product type and loose selling are derived
 * from the other columns. A line that fails any step is dropped without a report, so a mistake in
 * the list shows only as a shorter result. The records come out in the order of the lines, and
 * callers that name an entry by its position depend on that order. Nothing is cached: each load
 * parses the text again.
 */
#include "app/medicines/starter_catalogue.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enums.hpp"

namespace rv::app {
namespace {

// One product a line: name, composition, maker, pack as printed, category, schedule, pack
// unit, units in a pack, loose unit, GST in whole per cent, HSN.
constexpr std::string_view kStarterList =
    "name\tsalt\tmanufacturer\tpack_label\tcategory\tschedule\tpack_unit\tpack_size\tloose_unit\tgst_pct\thsn\n"
    "Dolo 650\tParacetamol 650mg\tMicro Labs\tStrip of 15\tAnalgesic\t\tstrip\t15\ttablet\t5\t3004\n"
    "Crocin Advance 500\tParacetamol 500mg\tGSK\tStrip of 15\tAnalgesic\t\tstrip\t15\ttablet\t5\t3004\n"
    "Calpol 500\tParacetamol 500mg\tGSK\tStrip of 15\tAnalgesic\t\tstrip\t15\ttablet\t5\t3004\n"
    "Combiflam\tIbuprofen 400mg + Paracetamol 325mg\tSanofi\tStrip of 20\tAnalgesic\tH\tstrip\t20\ttablet\t5\t3004\n"
    "Saridon\tPropyphenazone 150mg + Paracetamol 250mg + Caffeine 50mg\tBayer\tStrip of 10\tAnalgesic\t\tstrip\t10\ttablet\t5\t3004\n"
    "Meftal Spas\tMefenamic Acid 250mg + Dicyclomine 10mg\tBlue Cross\tStrip of 10\tAnalgesic\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Meftal Forte\tMefenamic Acid 500mg + Paracetamol 450mg\tBlue Cross\tStrip of 10\tAnalgesic\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Zerodol P\tAceclofenac 100mg + Paracetamol 325mg\tIpca\tStrip of 10\tAnalgesic\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Zerodol SP\tAceclofenac 100mg + Paracetamol 325mg + Serratiopeptidase 15mg\tIpca\tStrip of 10\tAnalgesic\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Voveran 50 GE\tDiclofenac 50mg\tNovartis\tStrip of 10\tAnalgesic\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Brufen 400\tIbuprofen 400mg\tAbbott\tStrip of 15\tAnalgesic\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Ultracet\tTramadol 37.5mg + Paracetamol 325mg\tJanssen\tStrip of 10\tAnalgesic\tH1\tstrip\t10\ttablet\t5\t3004\n"
    "Volini Gel\tDiclofenac + Methyl Salicylate + Menthol + Linseed Oil\tSun Pharma\t30 g tube\tTopical analgesic\t\ttube\t30\tgram\t5\t3004\n"
    "Moov Cream\tDiclofenac + Methyl Salicylate + Menthol\tReckitt\t50 g tube\tTopical analgesic\t\ttube\t50\tgram\t5\t3004\n"
    "Augmentin 625 Duo\tAmoxicillin 500mg + Clavulanic Acid 125mg\tGSK\tStrip of 10\tAntibiotic\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Mox 500\tAmoxicillin 500mg\tSun Pharma\tStrip of 10\tAntibiotic\tH\tstrip\t10\tcapsule\t5\t3004\n"
    "Azithral 500\tAzithromycin 500mg\tAlembic\tStrip of 5\tAntibiotic\tH\tstrip\t5\ttablet\t5\t3004\n"
    "Azee 500\tAzithromycin 500mg\tCipla\tStrip of 3\tAntibiotic\tH\tstrip\t3\ttablet\t5\t3004\n"
    "Taxim-O 200\tCefixime 200mg\tAlkem\tStrip of 10\tAntibiotic\tH1\tstrip\t10\ttablet\t5\t3004\n"
    "Zifi 200\tCefixime 200mg\tFDC\tStrip of 10\tAntibiotic\tH1\tstrip\t10\ttablet\t5\t3004\n"
    "Cifran 500\tCiprofloxacin 500mg\tSun Pharma\tStrip of 10\tAntibiotic\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Levoflox 500\tLevofloxacin 500mg\tCipla\tStrip of 10\tAntibiotic\tH1\tstrip\t10\ttablet\t5\t3004\n"
    "Flagyl 400\tMetronidazole 400mg\tAbbott\tStrip of 15\tAntibiotic\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Norflox-TZ\tNorfloxacin 400mg + Tinidazole 600mg\tCipla\tStrip of 10\tAntibiotic\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Doxt-SL\tDoxycycline 100mg + Lactic Acid Bacillus\tDr. Reddy's\tStrip of 10\tAntibiotic\tH\tstrip\t10\tcapsule\t5\t3004\n"
    "Zentel 400\tAlbendazole 400mg\tGSK\tStrip of 1\tAnthelmintic\tH\tstrip\t1\ttablet\t5\t3004\n"
    "Fluconazole 150\tFluconazole 150mg\tCipla\tStrip of 1\tAntifungal\tH\tstrip\t1\ttablet\t5\t3004\n"
    "Pan 40\tPantoprazole 40mg\tAlkem\tStrip of 15\tGastro\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Pan-D\tPantoprazole 40mg + Domperidone 30mg\tAlkem\tStrip of 15\tGastro\tH\tstrip\t15\tcapsule\t5\t3004\n"
    "Omez 20\tOmeprazole 20mg\tDr. Reddy's\tStrip of 20\tGastro\tH\tstrip\t20\tcapsule\t5\t3004\n"
    "Razo 20\tRabeprazole 20mg\tDr. Reddy's\tStrip of 15\tGastro\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Cyclopam\tDicyclomine 20mg + Paracetamol 500mg\tIndoco\tStrip of 10\tGastro\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Ondem 4\tOndansetron 4mg\tAlkem\tStrip of 10\tAnti-emetic\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Emeset 4\tOndansetron 4mg\tCipla\tStrip of 10\tAnti-emetic\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Digene Gel\tMagnesium Hydroxide + Aluminium Hydroxide + Simethicone\tAbbott\t200 ml bottle\tAntacid\t\tbottle\t200\tml\t5\t3004\n"
    "Gelusil MPS\tMagnesium Hydroxide + Aluminium Hydroxide + Simethicone\tPfizer\tStrip of 15\tAntacid\t\tstrip\t15\ttablet\t5\t3004\n"
    "Duphalac\tLactulose 10g per 15ml\tAbbott\t200 ml bottle\tLaxative\t\tbottle\t200\tml\t5\t3004\n"
    "Eno Fruit Salt\tSodium Bicarbonate + Citric Acid + Sodium Carbonate\tGSK\tPack of 6 sachets\tAntacid\t\tpack\t6\tsachet\t5\t3004\n"
    "Electral Sachet\tOral Rehydration Salts\tFDC\t21.8 g sachet\tRehydration\t\tsachet\t1\tsachet\t5\t3004\n"
    "Econorm Sachet\tSaccharomyces boulardii 250mg\tDr. Reddy's\t1 g sachet\tProbiotic\t\tsachet\t1\tsachet\t5\t3004\n"
    "Cetzine 10\tCetirizine 10mg\tDr. Reddy's\tStrip of 10\tAntihistamine\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Allegra 120\tFexofenadine 120mg\tSanofi\tStrip of 10\tAntihistamine\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Montek LC\tMontelukast 10mg + Levocetirizine 5mg\tSun Pharma\tStrip of 10\tAntihistamine\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Sinarest\tParacetamol 500mg + Phenylephrine 10mg + Chlorpheniramine 2mg + Caffeine 30mg\tCentaur\tStrip of 10\tCold and flu\t\tstrip\t10\ttablet\t5\t3004\n"
    "Cheston Cold\tCetirizine 5mg + Paracetamol 325mg + Phenylephrine 5mg\tCipla\tStrip of 10\tCold and flu\t\tstrip\t10\ttablet\t5\t3004\n"
    "Ascoril LS Syrup\tAmbroxol 30mg + Levosalbutamol 1mg + Guaifenesin 50mg per 5ml\tGlenmark\t100 ml bottle\tCough\tH\tbottle\t100\tml\t5\t3004\n"
    "Benadryl Cough Formula\tDiphenhydramine 14.08mg + Ammonium Chloride 138mg per 5ml\tJohnson & Johnson\t150 ml bottle\tCough\t\tbottle\t150\tml\t5\t3004\n"
    "Otrivin Nasal Spray\tXylometazoline 0.1% w/v\tGSK\t10 ml bottle\tNasal\t\tbottle\t10\tml\t5\t3004\n"
    "Vicks VapoRub\tMenthol + Camphor + Eucalyptus Oil\tProcter & Gamble\t50 g jar\tTopical\t\tjar\t50\tgram\t5\t3004\n"
    "Asthalin Inhaler 100mcg\tSalbutamol 100mcg\tCipla\t200 doses\tRespiratory\tH\tinhaler\t200\tdose\t5\t3004\n"
    "Foracort 200 Rotacaps\tFormoterol 6mcg + Budesonide 200mcg\tCipla\tPack of 30\tRespiratory\tH\tpack\t30\trotacap\t5\t3004\n"
    "Montair 10\tMontelukast 10mg\tCipla\tStrip of 15\tRespiratory\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Deriphyllin Retard 150\tEtofylline 115mg + Theophylline 35mg\tZydus\tStrip of 30\tRespiratory\tH\tstrip\t30\ttablet\t5\t3004\n"
    "Telma 40\tTelmisartan 40mg\tGlenmark\tStrip of 30\tCardiac\tH\tstrip\t30\ttablet\t5\t3004\n"
    "Telma-H 40\tTelmisartan 40mg + Hydrochlorothiazide 12.5mg\tGlenmark\tStrip of 15\tCardiac\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Amlopres 5\tAmlodipine 5mg\tCipla\tStrip of 30\tCardiac\tH\tstrip\t30\ttablet\t5\t3004\n"
    "Met XL 25\tMetoprolol Succinate 25mg\tAjanta\tStrip of 30\tCardiac\tH\tstrip\t30\ttablet\t5\t3004\n"
    "Ecosprin 75\tAspirin 75mg\tUSV\tStrip of 14\tCardiac\tH\tstrip\t14\ttablet\t5\t3004\n"
    "Ecosprin-AV 75\tAspirin 75mg + Atorvastatin 10mg\tUSV\tStrip of 15\tCardiac\tH\tstrip\t15\tcapsule\t5\t3004\n"
    "Atorva 10\tAtorvastatin 10mg\tZydus\tStrip of 15\tCardiac\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Rosuvas 10\tRosuvastatin 10mg\tSun Pharma\tStrip of 15\tCardiac\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Clopitab 75\tClopidogrel 75mg\tLupin\tStrip of 15\tCardiac\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Glycomet 500\tMetformin 500mg\tUSV\tStrip of 20\tDiabetes\tH\tstrip\t20\ttablet\t5\t3004\n"
    "Glycomet GP1\tGlimepiride 1mg + Metformin 500mg\tUSV\tStrip of 15\tDiabetes\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Januvia 50\tSitagliptin 50mg\tMSD\tStrip of 7\tDiabetes\tH\tstrip\t7\ttablet\t5\t3004\n"
    "Istamet 50/500\tSitagliptin 50mg + Metformin 500mg\tSun Pharma\tStrip of 15\tDiabetes\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Human Mixtard 30/70\tInsulin Human 100 IU/ml\tNovo Nordisk\t10 ml vial\tDiabetes\tH\tvial\t1\tvial\t5\t3004\n"
    "Lantus Cartridge\tInsulin Glargine 100 IU/ml\tSanofi\t3 ml cartridge\tDiabetes\tH\tcartridge\t1\tcartridge\t5\t3004\n"
    "Accu-Chek Active Strips\tBlood glucose test strips\tRoche\tPack of 50\tDiabetes\t\tpack\t50\tstrip\t5\t9018\n"
    "Thyronorm 50 mcg\tThyroxine Sodium 50mcg\tAbbott\tBottle of 100\tThyroid\tH\tbottle\t100\ttablet\t5\t3004\n"
    "Eltroxin 50 mcg\tThyroxine Sodium 50mcg\tGSK\tBottle of 100\tThyroid\tH\tbottle\t100\ttablet\t5\t3004\n"
    "Meprate\tMedroxyprogesterone 10mg\tSerum Institute\tStrip of 10\tWomen's health\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Unwanted 72\tLevonorgestrel 1.5mg\tMankind\tStrip of 1\tWomen's health\t\tstrip\t1\ttablet\t5\t3004\n"
    "Wysolone 10\tPrednisolone 10mg\tPfizer\tStrip of 15\tSteroid\tH\tstrip\t15\ttablet\t5\t3004\n"
    "Omnacortil 10\tPrednisolone 10mg\tMacleods\tStrip of 10\tSteroid\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Medrol 8\tMethylprednisolone 8mg\tPfizer\tStrip of 10\tSteroid\tH\tstrip\t10\ttablet\t5\t3004\n"
    "Alprax 0.25\tAlprazolam 0.25mg\tTorrent\tStrip of 15\tPsychotropic\tH1\tstrip\t15\ttablet\t5\t3004\n"
    "Zolfresh 5\tZolpidem 5mg\tAbbott\tStrip of 10\tPsychotropic\tH1\tstrip\t10\ttablet\t5\t3004\n"
    "Clonotril 0.5\tClonazepam 0.5mg\tTorrent\tStrip of 10\tPsychotropic\tH1\tstrip\t10\ttablet\t5\t3004\n"
    "Shelcal 500\tCalcium 500mg + Vitamin D3 250 IU\tTorrent\tStrip of 15\tSupplement\t\tstrip\t15\ttablet\t5\t3004\n"
    "Limcee 500\tVitamin C 500mg\tAbbott\tStrip of 15\tSupplement\t\tstrip\t15\ttablet\t5\t3004\n"
    "Zincovit\tMultivitamin + Multimineral + Zinc\tApex\tStrip of 15\tSupplement\t\tstrip\t15\ttablet\t5\t3004\n"
    "Becosules\tVitamin B Complex + Vitamin C\tPfizer\tStrip of 20\tSupplement\t\tstrip\t20\tcapsule\t5\t3004\n"
    "Neurobion Forte\tVitamin B1 + Vitamin B6 + Vitamin B12\tProcter & Gamble\tStrip of 30\tSupplement\t\tstrip\t30\ttablet\t5\t3004\n"
    "A to Z NS\tMultivitamin + Multimineral\tAlkem\tStrip of 15\tSupplement\t\tstrip\t15\ttablet\t5\t3004\n"
    "Calcirol Sachet\tCholecalciferol 60000 IU\tCadila\t1 g sachet\tSupplement\tH\tsachet\t1\tsachet\t5\t3004\n"
    "Orofer XT\tFerrous Ascorbate 100mg + Folic Acid 1.5mg\tEmcure\tStrip of 10\tSupplement\t\tstrip\t10\ttablet\t5\t3004\n"
    "Folvite 5\tFolic Acid 5mg\tPfizer\tStrip of 45\tSupplement\tH\tstrip\t45\ttablet\t5\t3004\n"
    "Betnovate-N Cream\tBetamethasone 0.1% + Neomycin 0.5%\tGSK\t20 g tube\tDermatology\tH\ttube\t20\tgram\t5\t3004\n"
    "Candid-B Cream\tClotrimazole 1% + Beclomethasone 0.025%\tGlenmark\t20 g tube\tDermatology\tH\ttube\t20\tgram\t5\t3004\n"
    "Candid Dusting Powder\tClotrimazole 1%\tGlenmark\t100 g bottle\tDermatology\t\tbottle\t100\tgram\t5\t3004\n"
    "Soframycin Skin Cream\tFramycetin 1%\tSanofi\t30 g tube\tDermatology\tH\ttube\t30\tgram\t5\t3004\n"
    "Boroline\tBoric Acid + Zinc Oxide\tG. D. Pharmaceuticals\t20 g tube\tDermatology\t\ttube\t20\tgram\t5\t3004\n"
    "Refresh Tears\tCarboxymethylcellulose 0.5%\tAllergan\t10 ml bottle\tOphthalmic\t\tbottle\t10\tml\t5\t3004\n"
    "Moxicip Eye Drops\tMoxifloxacin 0.5%\tCipla\t5 ml bottle\tOphthalmic\tH1\tbottle\t5\tml\t5\t3004\n"
    "Dettol Antiseptic Liquid\tChloroxylenol 4.8% v/v\tReckitt\t100 ml bottle\tAntiseptic\t\tbottle\t100\tml\t18\t3808\n"
    "Savlon Antiseptic Liquid\tChlorhexidine Gluconate 0.3% + Cetrimide 0.6%\tITC\t100 ml bottle\tAntiseptic\t\tbottle\t100\tml\t18\t3808\n"
    "Band-Aid Washproof\tAdhesive bandage strips\tJohnson & Johnson\tPack of 10\tFirst aid\t\tpack\t10\tstrip\t5\t3005\n"
    "Absorbent Cotton Roll\tAbsorbent cotton wool IP\tGeneric\t100 g roll\tFirst aid\t\troll\t1\troll\t5\t3005\n"
    "Crepe Bandage 10 cm\tCotton crepe bandage\tGeneric\t1 roll\tFirst aid\t\troll\t1\troll\t5\t3005\n"
    "Surgical Face Mask 3-ply\tDisposable face mask\tGeneric\tBox of 50\tConsumable\t\tbox\t50\tmask\t5\t6307\n"
    "Dispo Van Syringe 5 ml\tDisposable syringe with needle\tHMD\tBox of 100\tConsumable\t\tbox\t100\tsyringe\t5\t9018\n"
    "Digital Thermometer\tClinical digital thermometer\tDr. Morepen\t1 unit\tDevice\t\tpiece\t1\tpiece\t5\t9025\n"
    "Omron HEM-7120 BP Monitor\tAutomatic blood pressure monitor\tOmron\t1 unit\tDevice\t\tpiece\t1\tpiece\t5\t9018\n"
    "Accu-Chek Active Glucometer\tBlood glucose meter\tRoche\t1 unit\tDevice\t\tpiece\t1\tpiece\t5\t9018\n";

// The count is compared for equality, so a line with a tab too few or too many is dropped whole
// rather than read with shifted columns. The columns are read by position in read_starter_line, so
// a new or moved column needs this number, the list with its header and those indexes changed
// together.
constexpr std::size_t kColumns = 11;

// Cuts a line at every tab and keeps empty fields, because an empty column must still hold its
// place: "a\t\tb" gives "a", "" and "b". An empty line gives one empty field, not none. The
// results are views into the text behind `line` and are valid only as long as that text is.
std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t tab = line.find('\t');
    // When no tab is left, `tab` is npos and substr takes the whole remainder, so the last field
    // is stored before the return below. A line that ends in a tab gets an empty last field the
    // same way.
    out.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return out;
    line.remove_prefix(tab + 1);
  }
}

// A whole number with an optional leading "+" (and "-" when T is signed), nothing else.
template <class T>
std::optional<T> whole_number(std::string_view text) {
  // std::from_chars accepts no leading plus, so it is taken off here: "+12" is read as 12.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // Without this, "+-5" would lose its plus and then be read as -5 by a signed T.
    if (text.starts_with('-')) return std::nullopt;
  }
  // T decides what is accepted: an unsigned T makes from_chars refuse a minus, and the width of T
  // sets the largest value.
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed. The error code covers text without digits, the empty text included, and
  // values that T can't hold; the end pointer covers trailing characters, since from_chars reads
  // "10x" as 10 and reports success.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The names are compared exactly, case included, and whatever matches none of them is a medicine.
// A new or respelled category in the list therefore becomes "medicine" silently unless it is added
// here: "First aid" gives "surgical", while "First Aid" would not.
std::string product_type_of(std::string_view category) {
  if (category == "Consumable" || category == "Antiseptic" || category == "First aid") return "surgical";
  if (category == "Supplement") return "nutrition";
  if (category == "Device") return "device";
  return "medicine";
}

// Decides whether single units may be sold out of a pack. It takes both a pack that can be divided
// and a unit that can be counted out: 15 tablets pass, while 200 ml of a gel fails on the unit.
bool sold_loose(std::int64_t pack_size, std::string_view loose_unit) {
  // A pack of one has nothing to divide, so a strip holding a single tablet is not sold loose
  // although "tablet" is in the list below. Zero and negative sizes end here too.
  if (pack_size < 2) return false;
  // These are loose units, not pack units. "strip" stands here for a single item such as one test
  // strip out of a pack of 50; a strip of tablets has "tablet" as its loose unit.
  for (std::string_view unit : {"mask", "strip", "tablet", "capsule", "syringe", "rotacap"}) {
    if (loose_unit == unit) return true;
  }
  // Units that are measured or dosed, such as ml, gram and dose, end here whatever the pack size.
  return false;
}

// Reads one line completely or not at all: every check that can fail comes before the first field
// is filled, so no half-read record gets out. The caller can't tell which check failed.
std::optional<MedicineFields> read_starter_line(std::string_view line) {
  const std::vector<std::string_view> c = split_tabs(line);
  // This must come before any indexing, since the reads below go up to c[10] without a bounds
  // check of their own.
  if (c.size() != kColumns) return std::nullopt;
  const auto pack_size = whole_number<std::int64_t>(c[7]);
  // The rate is unsigned, so "-5" drops the line, whereas the signed pack size above would take a
  // minus as a number. Only whole per cents can be written: "2.5" stops at the point and is
  // refused.
  const auto gst_pct = whole_number<std::uint32_t>(c[9]);
  // The rate limit keeps the multiplication by 100 below within 32 bits. UINT32_MAX / 100 is
  // 42949672, which gives 4294967200 and still fits; one per cent more would wrap round to a small
  // rate.
  if (!pack_size || !gst_pct || *gst_pct > UINT32_MAX / 100) return std::nullopt;
  // An empty schedule column is a readable value and becomes Schedule::None, as most
  // over-the-counter lines here have it. Only a text that parse_schedule does not know, such as
  // "Z", drops the line.
  auto schedule = domain::parse_schedule(c[5]);
  if (!schedule) return std::nullopt;
  MedicineFields f;
  // These assignments copy the text out of the views, so the finished record does not depend on
  // the line or on the text it came from.
  f.name = c[0];
  f.salt = c[1];
  f.manufacturer = c[2];
  f.pack_label = c[3];
  f.category = c[4];
  f.schedule = *schedule;
  f.pack_unit = c[6];
  f.pack_size = *pack_size;
  f.loose_unit = c[8];
  f.hsn = c[10];
  f.product_type = product_type_of(f.category);
  // Looks for the word anywhere in the composition, case included, so "Insulin Human 100 IU/ml"
  // and "Insulin Glargine 100 IU/ml" both match. It goes by the composition and not by the
  // category, because tablets for diabetes share the category but need no fridge. Other records
  // keep the default storage.
  if (f.salt.find("Insulin") != std::string::npos) f.storage = "Fridge (2–8°C)";
  // Uses the pack size and loose unit already set above, so it has to stay after them.
  f.sell_loose = sold_loose(f.pack_size, f.loose_unit);
  // A whole per cent is 100 basis points: 5 becomes 500 and 18 becomes 1800.
  f.gst_rate_bp = static_cast<domain::BasisPoints>(*gst_pct * 100);
  return f;
}

}  // namespace

// Passes over unreadable lines by itself, so an empty result means that the text is used up and
// never that one line was bad. A caller can therefore loop until it gets none.
std::optional<MedicineFields> next_starter_row(std::string_view& rest) {
  while (!rest.empty()) {
    // The last line may lack its newline. `end` is then npos, and the line is all that remains.
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // The view moves on before the line is parsed, so a dropped line is not met again. The npos
    // case needs its own branch: npos + 1 wraps to 0, which would remove nothing and leave the
    // loop on the same line for ever.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // A blank line splits into one field instead of eleven, so it is passed over here like any
    // other unreadable line.
    if (auto row = read_starter_line(line)) return row;
  }
  return std::nullopt;
}

// `text` is taken by value, so only this copy of the view is shortened and the caller's view stays
// whole. A text without a readable line gives an empty list, not an error.
std::vector<MedicineFields> load_starter_catalogue(std::string_view text) {
  std::vector<MedicineFields> out;
  while (auto row = next_starter_row(text)) out.push_back(std::move(*row));
  return out;
}

// Each call builds a new vector, which the caller may change or move from without touching later
// loads.
std::vector<MedicineFields> load_starter_catalogue() { return load_starter_catalogue(kStarterList); }

}  // namespace rv::app
