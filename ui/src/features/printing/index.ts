export { printBillKind } from "./billKindPrint";
export { money, payModeName } from "./billPayload";
export { isSheet, LABEL_LIMIT, labelBaseSize, labelCount, labelDetails, labelPageSetup, rollRows, type LabelItem, type LabelSettings } from "./labelSheet";
export { billPageSetup, documentPageSetup, isDotMatrix, isThermal, printerAdjustment } from "./pageSetups";
export { barcodePicture, printLabels } from "./PriceLabels";
export { PRINT_KINDS } from "./printKinds";
export { printBillPayload, printSaleBill, SaleBill } from "./SaleBill";
export { sampleBill } from "./sampleBill";
export { Row, Separator, SignLine, ThermalDocument } from "./thermalPieces";
