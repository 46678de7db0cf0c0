export { RxPhotoStrip } from "./RxPhotoStrip";
